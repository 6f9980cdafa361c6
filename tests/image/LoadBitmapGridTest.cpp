#include "image/LoadBitmapGrid.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/FailRun.h"
#include "core/Utf.h"
#include "image/bmp/DecodeBmp.h"
#include "platform/Gdi.h"
#include "platform/posix/GdiPosix.h"
#include "support/MakeBmp.h"
#include "support/Rng.h"
#include "support/TempDir.h"
#include "support/TestData.h"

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
  // A named pipe is refused at once, not waited on (the alarm ends the test
  // if it waits).
  ASSERT_EQ(mkfifo((Folder / "pipe.bmp").c_str(), 0600), 0);
  alarm(10);
  EXPECT_FALSE(LoadBitmapGrid(WideFromUtf8(Folder / "pipe.bmp"), pixels));
  alarm(0);
  EXPECT_FALSE(LoadBitmapGrid(WideFromUtf8(Folder.Path), pixels));
  EXPECT_EQ(GdiLiveObjectCount(), 0u);
}

TEST_F(LoadBitmapGridTest, EveryPictureLandsInTheSurfaceAsTheDecoderGivesIt) {
  // The blit decodes straight into the bottom-up surface; every kind of file
  // (indexed, RLE, bit fields, top-down, cut short) must come out as the
  // decoder gives it into a top-down array.
  int compared = 0;
  for (const char* folder : {"g", "q", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(BmpSuiteDir() + "/" + folder)) {
      if (entry.path().extension() != ".bmp") continue;
      const std::string bytes = ReadFileBytes(entry.path());
      BmpImage image;
      const bool decodes =
          DecodeBmp(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), image) == BmpStatus::Ok;
      PixelGrid pixels;
      ASSERT_EQ(Load(bytes, pixels), decodes) << entry.path();
      if (!decodes) continue;
      EXPECT_EQ(pixels.Width, image.Width) << entry.path();
      EXPECT_EQ(pixels.Height, image.Height) << entry.path();
      EXPECT_EQ(pixels.Values, image.Pixels) << entry.path();
      ++compared;
    }
  }
  EXPECT_GT(compared, 60);
}

TEST_F(LoadBitmapGridTest, PicturesLargerThanOneReadAreWholeAcrossReads) {
  // The pixel data is read a few hundred kilobytes at a time. Pictures of
  // several reads, bottom-up and top-down, whole and cut short inside a row
  // of a later read, must come out as the decoder gives them from memory.
  Rng rng(7);
  struct Case {
    uint16_t BitCount;
    int32_t Width, Height;
  };
  for (const Case c : {Case{24, 700, 800}, Case{32, 1000, 300}, Case{8, 3001, 500}, Case{1, 9000, 900}}) {
    std::vector<std::vector<uint32_t>> rows(static_cast<std::size_t>(c.Height));
    std::vector<uint32_t> palette;
    for (uint32_t i = 0; i < (c.BitCount <= 8 ? 1u << c.BitCount : 0u); ++i) palette.push_back(rng() & 0xFFFFFF);
    for (auto& row : rows) {
      for (int32_t x = 0; x < c.Width; ++x) {
        row.push_back(c.BitCount <= 8 ? rng() % (1u << c.BitCount) : (rng() & 0xFFFFFF));
      }
    }
    for (const bool topDown : {false, true}) {
      const std::vector<uint8_t> whole = MakeBmp(PictureFromRows(c.BitCount, rows, palette, topDown));
      for (const std::size_t length : {whole.size(), whole.size() * 2 / 3 + 1}) {
        const std::string bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        BmpImage image;
        ASSERT_EQ(DecodeBmp(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), image),
                  BmpStatus::Ok);
        PixelGrid pixels;
        ASSERT_TRUE(Load(bytes, pixels));
        EXPECT_TRUE(pixels.Values == image.Pixels)
            << c.BitCount << " bits, top-down " << topDown << ", " << length << " of " << whole.size() << " bytes";
      }
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define VELMORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_THREAD_SANITIZER 1
#endif
#endif

TEST_F(LoadBitmapGridTest, AnRleStreamIsReadInPiecesWhateverItsLength) {
#ifdef VELMORA_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit below allows";
#else
  // A 2 × 2 RLE picture whose 64 MB stream is all moves that go nowhere,
  // then four black pixels. The memory a picture takes follows the picture,
  // not the file: with far less memory than the stream it still loads,
  // the pixels at the stream's end included.
  BmpDescription picture;
  picture.Width = 2;
  picture.Height = 2;
  picture.BitCount = 8;
  picture.Compression = 1;  // BI_RLE8
  picture.Palette = {0xFFFFFF, 0x000000};
  for (std::size_t i = 0; i < (std::size_t{64} << 20) / 4; ++i) {
    picture.PixelData.insert(picture.PixelData.end(), {0, 2, 0, 0});
  }
  picture.PixelData.insert(picture.PixelData.end(), {2, 1, 0, 0, 2, 1, 0, 1});
  const std::string file = MakeBmpString(picture);
  PixelGrid pixels;
  ASSERT_TRUE(Load(file, pixels));
  EXPECT_EQ(pixels.Values, (std::vector<uint32_t>{0, 0, 0, 0}));

  const auto loadWithLittleMemory = [&] {
    // What the process has mapped now, plus 16 MB: far less than the stream.
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(2);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{16} << 20);
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    PixelGrid loaded{1, 1, {0x777777}};
    const bool ok = LoadBitmapGrid(WideFromUtf8(Folder / "picture.bmp"), loaded);
    std::_Exit(ok && loaded.Values == std::vector<uint32_t>{0, 0, 0, 0} ? 0 : 1);
  };
  EXPECT_EXIT(loadWithLittleMemory(), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(LoadBitmapGridTest, APicture2To26PixelsWideLoads) {
  // A row of its 32-bit surface has 2^31 bits, one past the 32-bit range,
  // but only 256 MB: well within the limit of 2^31 - 1 bytes.
  PixelGrid pixels;
  ASSERT_TRUE(Load(SimpleBmp1(1 << 26, 1, [](int32_t) -> uint8_t { return 0x5A; }), pixels));
  ASSERT_EQ(pixels.Width, 1 << 26);
  ASSERT_EQ(pixels.Height, 1);
  ASSERT_EQ(pixels.Values.size(), std::size_t{1} << 26);
  // 0x5A is 01011010: black where a bit is 0, white where it is 1.
  std::size_t wrong = 0;
  for (std::size_t x = 0; x < pixels.Values.size(); ++x) {
    const uint32_t expected = ((0x5Au >> (7 - x % 8)) & 1u) != 0 ? 0xFFFFFFu : 0u;
    if (pixels.Values[x] != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(LoadBitmapGridTest, AFailureThatACallerCatchesLeavesNoObjectBehind) {
#if defined(VELMORA_ADDRESS_SANITIZER)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit below allows";
#elif defined(VELMORA_THREAD_SANITIZER)
  GTEST_SKIP() << "ThreadSanitizer's allocator ends the process where memory runs out, never failing an allocation";
#else
  // velmora-check turns a failure into an exception and goes on with its
  // next picture. A 4096 × 4096 picture gets its 64 MB surface but not the
  // 64 MB grid beside it: the failure must release the surface and every
  // other object on its way out.
  WriteFileBytes(Folder / "picture.bmp", SimpleBmp1(4096, 4096, [](int32_t) -> uint8_t { return 0xF0; }));
  const auto loadShortOfMemory = [&] {
    SetFailHandler([](const std::u16string& report) { throw std::runtime_error(Utf8FromWide(report)); });
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) std::_Exit(2);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{96} << 20);
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    PixelGrid pixels;
    try {
      LoadBitmapGrid(WideFromUtf8(Folder / "picture.bmp"), pixels);
    } catch (const std::runtime_error& failure) {
      std::_Exit(std::string(failure.what()) == "メモリ不足 (out of memory)" && GdiLiveObjectCount() == 0 ? 0 : 1);
    }
    std::_Exit(3);  // it loaded after all
  };
  EXPECT_EXIT(loadShortOfMemory(), testing::ExitedWithCode(0), "");
#endif
}

TEST_F(LoadBitmapGridTest, APartialBlitCopiesOnlyTheOverlap) {
  // 3 × 2 picture blitted at an offset into a 4 × 3 surface: only the part
  // inside both lands, the rest of the surface keeps its zeros.
  WriteFileBytes(Folder / "picture.bmp", SimpleBmp24(3, 2, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
  const GdiBitmap loaded = GdiLoadImage(WideFromUtf8(Folder / "picture.bmp"));
  ASSERT_NE(loaded, nullptr);
  const GdiDc source = GdiCreateCompatibleDc(nullptr);
  const GdiObject previousSource = GdiSelectObject(source, loaded);
  const GdiDc dest = GdiCreateCompatibleDc(nullptr);
  GdiBitmapInfo info;
  info.Width = 4;
  info.Height = 3;
  info.BitCount = 32;
  void* bits = nullptr;
  const GdiBitmap section = GdiCreateDibSection(dest, info, &bits);
  ASSERT_NE(bits, nullptr);
  const GdiObject previousDest = GdiSelectObject(dest, section);

  // Source (1, 0) onwards to surface (2, 1): picture columns 1 and 2 land in
  // surface columns 2 and 3 of rows 1 and 2; the picture's column 0 is left
  // out and the surface's row 0 and columns 0 and 1 stay untouched.
  GdiBitBlt(dest, 2, 1, 10, 10, source, 1, 0);
  const auto* surface = static_cast<const uint32_t*>(bits);
  // Memory rows are bottom first: memory row 2 is surface row 0.
  const std::vector<uint32_t> topFirst = {surface[8], surface[9], surface[10], surface[11], surface[4], surface[5],
                                          surface[6], surface[7], surface[0],  surface[1],  surface[2], surface[3]};
  EXPECT_EQ(topFirst, (std::vector<uint32_t>{0, 0, 0, 0,        //
                                             0, 0, 0x02, 0x03,  //
                                             0, 0, 0x05, 0x06}));

  GdiSelectObject(dest, previousDest);
  GdiSelectObject(source, previousSource);
  GdiDeleteObject(section);
  GdiDeleteObject(loaded);
  GdiDeleteDc(dest);
  GdiDeleteDc(source);
  EXPECT_EQ(GdiLiveObjectCount(), 0u);
}

}  // namespace
