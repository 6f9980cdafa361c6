#include "image/DSMod.h"

#include <gtest/gtest.h>

#include "platform/posix/GdiPosix.h"

namespace {

TEST(DibSurface, StrideIsWholeWords) {
  struct Case {
    int32_t Width, BitCount, Stride;
  };
  const Case cases[] = {{0, 32, 4},
                        {1, 32, 4},
                        {640, 32, 2560},
                        {3, 24, 12},
                        {5, 24, 16},
                        {3, 16, 8},
                        {100, 8, 100},
                        {101, 8, 104},
                        {8, 4, 4},
                        {9, 4, 8},
                        {1, 1, 4},
                        {32, 1, 4},
                        {33, 1, 8},
                        // Rows of 2^31 bits or more: only the stride must fit in 32 bits.
                        {1 << 26, 32, 1 << 28},
                        {(1 << 26) - 1, 32, (1 << 28) - 4},
                        {1 << 26, 24, 3 << 26},
                        {INT32_MAX, 1, 1 << 28},
                        {(1 << 29) - 1, 32, INT32_MAX - 3}};
  for (const Case& c : cases) EXPECT_EQ(ComputeStride(c.Width, c.BitCount), c.Stride) << c.Width << " x " << c.BitCount;
}

TEST(DibSurface, A32BitSurfaceIsOneZeroedBlockOfRows) {
  DibSurface surface = CreateDibSurface(nullptr, 32, 3, 2, {});
  EXPECT_EQ(surface.Stride, 12);
  EXPECT_EQ(surface.Width, 3);
  EXPECT_EQ(surface.Height, 2);
  EXPECT_EQ(surface.BitCount, 32);
  ASSERT_NE(surface.Bits, nullptr);
  ASSERT_EQ(surface.PixelBytes.size(), 24u);
  EXPECT_EQ(static_cast<void*>(surface.PixelBytes.data()), surface.Bits);
  for (uint8_t byte : surface.PixelBytes) EXPECT_EQ(byte, 0);
  DestroyDibSurface(surface);
}

TEST(DibSurfaceDeathTest, SizesPastThe32BitRangeEndTheRun) {
  EXPECT_EXIT(CreateDibSurface(nullptr, 32, 0x20000000, 1, {}), testing::ExitedWithCode(3), "integer overflow");
  EXPECT_EXIT(ComputeStride(INT32_MAX, 8), testing::ExitedWithCode(3), "integer overflow");
  EXPECT_EXIT(CreateDibSurface(nullptr, 32, 40000, 40000, {}), testing::ExitedWithCode(3), "integer overflow");
}

TEST(DibSurface, IndexedSurfacesNeverReadPastAShortPalette) {
  // Full, short and one-entry palettes for each indexed depth; a read past
  // a short palette would show under AddressSanitizer.
  for (const int32_t depth : {1, 4, 8}) {
    for (const std::size_t entries : {std::size_t{1} << depth, std::size_t{3}, std::size_t{1}}) {
      const std::vector<uint32_t> palette(entries, 0x00ABCDEF);
      DibSurface surface = CreateDibSurface(nullptr, depth, 9, 2, palette);
      EXPECT_EQ(surface.Stride, ComputeStride(9, depth));
      EXPECT_EQ(surface.PixelBytes.size(), static_cast<std::size_t>(surface.Stride) * 2);
      DestroyDibSurface(surface);
    }
  }
  EXPECT_EQ(GdiLiveObjectCount(), 0u);
}

TEST(DibSurface, DestroyReleasesEveryObject) {
  // The section can only go once its device context has let go of it, so a
  // wrong release order leaves an object behind.
  const std::size_t before = GdiLiveObjectCount();
  DibSurface surface = CreateDibSurface(nullptr, 32, 5, 5, {});
  EXPECT_EQ(GdiLiveObjectCount(), before + 2);
  DestroyDibSurface(surface);
  EXPECT_EQ(GdiLiveObjectCount(), before);
}

TEST(DibSurfaceDeathTest, AnIndexedSurfaceWithAnEmptyPaletteEndsTheRun) {
  EXPECT_EXIT(CreateDibSurface(nullptr, 8, 4, 4, {}), testing::ExitedWithCode(3), "index out of range");
}

}  // namespace
