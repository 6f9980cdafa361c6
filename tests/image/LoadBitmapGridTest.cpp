#include "image/LoadBitmapGrid.h"

#include <gtest/gtest.h>

#include "core/Utf.h"
#include "platform/posix/GdiPosix.h"
#include "support/SimpleBmp.h"
#include "support/TempDir.h"

namespace {

class LoadBitmapGridTest : public testing::Test {
 protected:
  bool Load(const std::string& fileBytes, PixelGrid& pixels) {
    WriteFileBytes(Folder / "picture.bmp", fileBytes);
    const bool loaded = LoadBitmapGrid(WideFromUtf8(Folder / "picture.bmp"), pixels);
    EXPECT_EQ(GdiLiveObjectCount(), 0u) << "every graphics object must be released";
    return loaded;
  }
  TempDir Folder;
};

TEST_F(LoadBitmapGridTest, OnePixel) {
  PixelGrid pixels;
  ASSERT_TRUE(Load(SimpleBmp24(1, 1, {0x123456}), pixels));
  EXPECT_EQ(pixels.Width, 1);
  EXPECT_EQ(pixels.Height, 1);
  EXPECT_EQ(pixels.Values, std::vector<uint32_t>{0x123456});
}

TEST_F(LoadBitmapGridTest, RowZeroIsTheTopRowAndTheGridIsNotPadded) {
  // 3 × 2 at 24 bits: each stored row is padded to 12 bytes, the grid's are not.
  const std::vector<uint32_t> picture = {0x010203, 0x040506, 0x070809,  //
                                         0x0A0B0C, 0x0D0E0F, 0x101112};
  PixelGrid pixels;
  ASSERT_TRUE(Load(SimpleBmp24(3, 2, picture), pixels));
  EXPECT_EQ(pixels.Width, 3);
  EXPECT_EQ(pixels.Height, 2);
  EXPECT_EQ(pixels.Values, picture);
}

TEST_F(LoadBitmapGridTest, TheTopByteIsCleared) {
  PixelGrid pixels;
  ASSERT_TRUE(Load(SimpleBmp32(2, 1, {0xFFFFFFFF, 0x80123456}), pixels));
  EXPECT_EQ(pixels.Values, (std::vector<uint32_t>{0x00FFFFFF, 0x00123456}));
}

TEST_F(LoadBitmapGridTest, IndexedPixelsTakeTheirColourTableEntry) {
  PixelGrid pixels;
  ASSERT_TRUE(Load(SimpleBmp8(2, 2, {0, 1, 2, 1}, {0x000000, 0xABCDEF, 0x102030}), pixels));
  EXPECT_EQ(pixels.Values, (std::vector<uint32_t>{0x000000, 0xABCDEF, 0x102030, 0xABCDEF}));
}

TEST_F(LoadBitmapGridTest, AFileThatIsNoBitmapLeavesThePixelsUntouched) {
  PixelGrid pixels{1, 1, {0x777777}};
  for (const std::string& bytes : {std::string("hello, this is text\n"), std::string(), std::string("BM")}) {
    EXPECT_FALSE(Load(bytes, pixels));
    EXPECT_EQ(pixels.Width, 1);
    EXPECT_EQ(pixels.Values, std::vector<uint32_t>{0x777777});
  }
  EXPECT_FALSE(LoadBitmapGrid(WideFromUtf8(Folder / "missing.bmp"), pixels));
  EXPECT_FALSE(LoadBitmapGrid(WideFromUtf8(Folder.Path), pixels));
  EXPECT_EQ(GdiLiveObjectCount(), 0u);
}

}  // namespace
