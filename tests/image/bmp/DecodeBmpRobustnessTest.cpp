// Damaged files: every prefix and many one-byte changes of a set of small
// starting inputs. Whatever the bytes, the decoder must either refuse them
// (leaving the image alone) or give exactly Width × Height pixels with bits
// 24-31 clear, and agree with its own header checks. Under the sanitizers
// this also shows that no change reads outside the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "BmpTestHelpers.h"
#include "image/bmp/BmpLayout.h"
#include "image/bmp/DecodeBmp.h"
#include "support/MakeBmp.h"

namespace {

using bmptest::Table;

struct StartingInput {
  const char* Name;
  std::vector<uint8_t> File;
};

std::vector<StartingInput> StartingInputs() {
  std::vector<StartingInput> inputs;
  inputs.push_back(
      {"1-bit", MakeBmp(PictureFromRows(1, {{1, 0, 1, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 1, 1, 0, 0}}, Table(2)))});
  inputs.push_back({"4-bit", MakeBmp(PictureFromRows(4, {{1, 2, 3}, {4, 5, 6}}, Table(16)))});
  inputs.push_back({"8-bit top-down", MakeBmp(PictureFromRows(8, {{1, 2, 3}, {4, 5, 6}}, Table(7), true))});
  BmpDescription core = PictureFromRows(4, {{1, 2, 3}, {4, 5, 6}}, Table(16));
  core.Header = BmpHeaderKind::Core12;
  inputs.push_back({"OS/2 4-bit", MakeBmp(core)});

  BmpDescription rle8;
  rle8.BitCount = 8;
  rle8.Compression = 1;
  rle8.Width = 6;
  rle8.Height = 4;
  rle8.Palette = Table(8);
  rle8.PixelData = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 6, 5, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1};
  inputs.push_back({"RLE8", MakeBmp(rle8)});

  BmpDescription rle4 = rle8;
  rle4.BitCount = 4;
  rle4.Compression = 2;
  rle4.PixelData = {3, 0x12, 0, 3, 0x45, 0x60, 0, 0, 0, 2, 1, 1, 6, 0x57, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1};
  inputs.push_back({"RLE4", MakeBmp(rle4)});

  BmpDescription masks16 = PictureFromRows(16, {{0xF800, 0x07E0}, {0x001F, 0xFFFF}});
  masks16.Compression = 3;
  masks16.Masks = std::array<uint32_t, 4>{0xF800, 0x07E0, 0x001F, 0};
  inputs.push_back({"16-bit bit fields", MakeBmp(masks16)});

  inputs.push_back({"24-bit", MakeBmp(PictureFromRows(24, {{0x112233, 0x445566, 0x778899}}))});

  BmpDescription v5 = PictureFromRows(32, {{0x80112233, 0x00445566}});
  v5.Header = BmpHeaderKind::V5;
  v5.Compression = 6;
  v5.Masks = std::array<uint32_t, 4>{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  inputs.push_back({"32-bit V5 alpha bit fields", MakeBmp(v5)});
  return inputs;
}

// Pictures the checks pass but which would take much memory are only
// validated, so that the test stays small.
constexpr uint64_t MaxPixelsToDecode = 1u << 20;

// Decodes `file` as the POSIX loader does: the headers from its first
// bytes, the pixel data as the decoder asks for it, each band a copy of
// exactly the bytes given, so that a read past one shows.
std::vector<uint32_t> DecodeInBandsFromHead(const std::vector<uint8_t>& file) {
  const std::span<const uint8_t> head = std::span<const uint8_t>(file).first(std::min(file.size(), BmpHeadBytes));
  BmpSummary summary;
  EXPECT_EQ(SummarizeBmp(head, file.size(), summary), BmpStatus::Ok);
  const std::span<const uint8_t> data = std::span<const uint8_t>(file).subspan(summary.PixelOffset, summary.PixelBytes);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(summary.Width) * static_cast<std::size_t>(summary.Height));
  std::vector<uint8_t> band;
  const auto serve = [&](std::size_t offset, std::size_t length) {
    const std::size_t start = std::min(offset, data.size());
    const std::size_t given = std::min(length, data.size() - start);
    band.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                data.begin() + static_cast<std::ptrdiff_t>(start + given));
    band.shrink_to_fit();
    return std::span<const uint8_t>(band);
  };
  const BmpStatus status = DecodeBmpInBands(head, file.size(), BmpTarget{pixels.data(), summary.Width}, serve);
  EXPECT_EQ(status, BmpStatus::Ok);
  return pixels;
}

void CheckOne(const std::vector<uint8_t>& bytes, const std::string& what) {
  // A copy of exactly the right size, so that the sanitizer sees any read
  // past the end.
  const std::vector<uint8_t> file(bytes.begin(), bytes.end());
  bmp::BmpLayout layout;
  const BmpStatus checked = bmp::ValidateBmp(file, layout);
  if (checked == BmpStatus::Ok &&
      static_cast<uint64_t>(layout.Width) * static_cast<uint64_t>(layout.Height) > MaxPixelsToDecode) {
    return;
  }
  // The loader's way in, from the file's first bytes, takes or refuses the
  // file alike.
  const std::span<const uint8_t> head = std::span<const uint8_t>(file).first(std::min(file.size(), BmpHeadBytes));
  BmpSummary summary;
  ASSERT_EQ(SummarizeBmp(head, file.size(), summary), checked) << what;
  BmpImage image;
  image.Width = -5;
  image.Pixels = {0xDEADBEEF};
  const BmpStatus status = DecodeBmp(file, image);
  ASSERT_EQ(status, checked) << what;
  if (status != BmpStatus::Ok) {
    ASSERT_EQ(image.Width, -5) << what;
    ASSERT_EQ(image.Pixels, std::vector<uint32_t>{0xDEADBEEF}) << what;
    return;
  }
  ASSERT_GT(image.Width, 0) << what;
  ASSERT_GT(image.Height, 0) << what;
  ASSERT_EQ(image.Pixels.size(), static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height)) << what;
  for (uint32_t pixel : image.Pixels) ASSERT_EQ(pixel >> 24, 0u) << what;
  ASSERT_EQ(DecodeInBandsFromHead(file), image.Pixels) << what;
}

TEST(DecodeBmpRobustness, EveryPrefixOfEveryStartingInput) {
  for (const StartingInput& input : StartingInputs()) {
    for (size_t size = 0; size <= input.File.size(); ++size) {
      CheckOne(std::vector<uint8_t>(input.File.begin(), input.File.begin() + static_cast<std::ptrdiff_t>(size)),
               std::string(input.Name) + ", first " + std::to_string(size) + " bytes");
    }
  }
}

TEST(DecodeBmpRobustness, EveryOneByteChangeToTellingValues) {
  const uint8_t values[] = {0x00, 0x01, 0x02, 0x03, 0x0C, 0x7F, 0x80, 0xFE, 0xFF};
  for (const StartingInput& input : StartingInputs()) {
    for (size_t at = 0; at < input.File.size(); ++at) {
      for (uint8_t value : values) {
        std::vector<uint8_t> file = input.File;
        file[at] = value;
        CheckOne(file, std::string(input.Name) + ", byte " + std::to_string(at) + " = " + std::to_string(value));
      }
    }
  }
}

// An RLE stream of nothing but line ends and moves for a small picture: the
// work is bounded by the stream, and nothing past the picture is touched.
TEST(DecodeBmpRobustness, RleStreamsCannotLeaveThePicture) {
  for (uint16_t bits : {uint16_t{4}, uint16_t{8}}) {
    BmpDescription d;
    d.BitCount = bits;
    d.Compression = bits == 8 ? 1 : 2;
    d.Width = 3;
    d.Height = 2;
    d.Palette = Table(16);
    for (int i = 0; i < 50; ++i) {
      d.PixelData.insert(d.PixelData.end(), {255, 0x11, 0, 2, 255, 255, 0, 255, 1, 2, 3, 4});
    }
    SCOPED_TRACE(bits);
    CheckOne(MakeBmp(d), "hostile RLE stream");
  }
}

}  // namespace
