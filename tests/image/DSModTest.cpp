#include "image/DSMod.h"

#include <gtest/gtest.h>

namespace {

TEST(DibSurface, StrideIsWholeWords) {
  struct Case {
    int32_t Width, BitCount, Stride;
  };
  const Case cases[] = {{0, 32, 4},   {1, 32, 4},   {640, 32, 2560}, {3, 24, 12}, {5, 24, 16},
                        {3, 16, 8},   {100, 8, 100}, {101, 8, 104},  {8, 4, 4},   {9, 4, 8},
                        {1, 1, 4},    {32, 1, 4},   {33, 1, 8}};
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
  EXPECT_EXIT(CreateDibSurface(nullptr, 32, 40000, 40000, {}), testing::ExitedWithCode(3), "integer overflow");
}

TEST(DibSurfaceDeathTest, APaletteShorterThanTheDepthNeedsEndsTheRun) {
  EXPECT_EXIT(CreateDibSurface(nullptr, 8, 4, 4, std::vector<uint32_t>(16, 0)), testing::ExitedWithCode(3),
              "index out of range");
}

}  // namespace
