// RLE8 and RLE4 streams, one short stream per rule. Streams below draw
// only nonzero indexes, so an expected 0 always means "never written, left
// at colour-table entry 0".

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "BmpTestHelpers.h"
#include "image/bmp/DecodeBmp.h"
#include "support/MakeBmp.h"

namespace {

using bmptest::Colours;
using bmptest::ExpectPicture;
using bmptest::Table;
using Rows = std::vector<std::vector<uint32_t>>;

struct RleCase {
  const char* Name;
  std::vector<uint8_t> Stream;
  Rows ExpectedTopFirst;  // indexes
  bool TopDown = false;
  std::optional<uint32_t> SizeImage = std::nullopt;
  uint32_t TableSize = 16;
};

std::vector<uint8_t> RleFile(uint16_t bits, int32_t width, int32_t height, const RleCase& c) {
  BmpDescription d;
  d.BitCount = bits;
  d.Compression = bits == 8 ? 1 : 2;
  d.Width = width;
  d.Height = c.TopDown ? -height : height;
  d.Palette = Table(c.TableSize);
  d.PixelData = c.Stream;
  d.SizeImage = c.SizeImage;
  return MakeBmp(d);
}

void RunRleCases(uint16_t bits, const std::vector<RleCase>& cases) {
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t width = static_cast<int32_t>(c.ExpectedTopFirst.front().size());
    const int32_t height = static_cast<int32_t>(c.ExpectedTopFirst.size());
    ExpectPicture(RleFile(bits, width, height, c), width, height, Colours(c.ExpectedTopFirst, Table(c.TableSize)));
  }
}

TEST(DecodeBmpRle, Rle8) {
  const std::vector<RleCase> cases = {
      {"runs, line ends and the end of the picture",
       {2, 1, 2, 2, 0, 0, 4, 3, 0, 0, 1, 4, 0, 1},
       {{4, 0, 0, 0}, {3, 3, 3, 3}, {1, 1, 2, 2}}},
      {"a run past the line end is cut, not wrapped; later runs on that line are dropped",
       {6, 5, 2, 7, 0, 0, 1, 9, 0, 1},
       {{0, 0, 0, 0}, {9, 0, 0, 0}, {5, 5, 5, 5}}},
      {"a move goes right and up a line, leaving the pixels it skips",
       {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 0}}},
      {"a move past the right edge stops at the edge",
       {0, 2, 200, 0, 3, 7, 0, 0, 1, 6, 0, 1},
       {{0, 0, 0, 0}, {6, 0, 0, 0}, {0, 0, 0, 0}}},
      {"a move past the last line ends the picture",
       {1, 1, 0, 2, 0, 5, 1, 2},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}},
      {"a move of (0, 0) changes nothing", {1, 1, 0, 2, 0, 0, 1, 2, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 0, 0}}},
      {"a move cut short by the end of the data ends the picture",
       {1, 1, 0, 2, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}},
      {"a line end past the last line ends the picture",
       {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4, 0, 1},
       {{3, 3, 3, 3}, {2, 2, 2, 2}, {1, 1, 1, 1}}},
      {"no end of picture: the rest stays entry 0", {4, 1, 0, 0, 2, 2}, {{0, 0, 0, 0}, {2, 2, 0, 0}, {1, 1, 1, 1}}},
      {"a literal string of odd length is followed by a pad byte",
       {0, 3, 7, 8, 9, 0xEE, 1, 5, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {7, 8, 9, 5}}},
      {"a literal string of even length has no pad byte",
       {0, 4, 1, 2, 3, 4, 0, 0, 1, 6, 0, 1},
       {{0, 0, 0, 0}, {6, 0, 0, 0}, {1, 2, 3, 4}}},
      {"a literal string past the line end is cut, and all its bytes skipped",
       {0, 5, 1, 2, 3, 4, 5, 0xEE, 0, 0, 1, 6, 0, 1},
       {{0, 0, 0, 0}, {6, 0, 0, 0}, {1, 2, 3, 4}}},
      {"a literal string longer than the bytes left ends the picture",
       {1, 3, 0, 6, 1, 2},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 0, 0, 0}}},
      {"a literal string whose pad byte is missing still counts",
       {1, 3, 0, 3, 4, 5, 6},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 4, 5, 6}}},
      {"a lone trailing byte is ignored", {2, 3, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {3, 3, 0, 0}}},
      {"data after the end of the picture is ignored", {1, 1, 0, 1, 4, 2}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}},
      {"top-down: the stream's first line is the top row",
       {4, 1, 0, 0, 4, 2, 0, 1},
       {{1, 1, 1, 1}, {2, 2, 2, 2}, {0, 0, 0, 0}},
       true},
      {"biSizeImage ends the stream before the end of the file",
       {4, 1, 0, 0, 4, 2, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}},
       false,
       4},
      {"a biSizeImage past the end of the file: the file's end rules",
       {4, 1, 0, 0, 4, 2, 0, 1},
       {{0, 0, 0, 0}, {2, 2, 2, 2}, {1, 1, 1, 1}},
       false,
       100000},
      {"indexes past a short table are black",
       {2, 9, 2, 2, 0, 1},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 2, 2}},
       false,
       std::nullopt,
       3},
  };
  RunRleCases(8, cases);
}

TEST(DecodeBmpRle, Rle4) {
  const std::vector<RleCase> cases = {
      {"a run alternates the high and low nibble", {5, 0x12, 0, 1}, {{0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}}},
      {"a run at an odd x still starts with the high nibble",
       {1, 0x30, 3, 0x12, 0, 1},
       {{0, 0, 0, 0, 0}, {3, 1, 2, 1, 0}}},
      {"a run past the line end is cut", {9, 0x12, 0, 0, 1, 0x30, 0, 1}, {{3, 0, 0, 0, 0}, {1, 2, 1, 2, 1}}},
      {"a literal string of 3 pixels takes 2 bytes, no pad",
       {0, 3, 0x12, 0x30, 1, 0x50, 0, 1},
       {{0, 0, 0, 0, 0}, {1, 2, 3, 5, 0}}},
      {"a literal string of 5 pixels takes 3 bytes and a pad",
       {0, 5, 0x12, 0x34, 0x50, 0xEE, 0, 0, 2, 0x66, 0, 1},
       {{6, 6, 0, 0, 0}, {1, 2, 3, 4, 5}}},
      {"a literal string at an odd x", {1, 0x70, 0, 3, 0x12, 0x30, 0, 1}, {{0, 0, 0, 0, 0}, {7, 1, 2, 3, 0}}},
      {"a literal string past the line end is cut, and all its bytes skipped",
       {0, 7, 0x12, 0x34, 0x56, 0x70, 0, 0, 1, 0x90, 0, 1},
       {{9, 0, 0, 0, 0}, {1, 2, 3, 4, 5}}},
      {"a literal string longer than the bytes left ends the picture",
       {1, 0x40, 0, 8, 0x12, 0x34},
       {{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}}},
      {"a move then a run", {0, 2, 3, 1, 2, 0x78, 0, 1}, {{0, 0, 0, 7, 8}, {0, 0, 0, 0, 0}}},
      {"top-down", {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}, {0, 0, 0, 0, 0}}, true},
  };
  RunRleCases(4, cases);
}

// Decodes `file` reading its pixel data through a source that serves at most
// `served` bytes of it, as a file read while it is decoded does; `largest`
// gets the most bytes asked for at once.
std::vector<uint32_t> DecodeThroughSource(const std::vector<uint8_t>& file, std::size_t served, std::size_t& largest) {
  BmpSummary summary;
  EXPECT_EQ(SummarizeBmp(file, file.size(), summary), BmpStatus::Ok);
  const std::span<const uint8_t> data =
      std::span<const uint8_t>(file).subspan(summary.PixelOffset, std::min(served, summary.PixelBytes));
  largest = 0;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(summary.Width) * static_cast<std::size_t>(summary.Height));
  const BmpStatus status = DecodeBmpInBands(
      file, file.size(), BmpTarget{pixels.data(), summary.Width}, [&](std::size_t offset, std::size_t length) {
        largest = std::max(largest, length);
        return offset < data.size() ? data.subspan(offset, std::min(length, data.size() - offset))
                                    : std::span<const uint8_t>();
      });
  EXPECT_EQ(status, BmpStatus::Ok);
  return pixels;
}

// A stream is read a piece at a time, however long it is. A 4 × 3 picture
// whose first line is filled and then followed by `padding` bytes of runs
// that the full line drops; then a literal string of 255 bytes, of which the
// line shows four, and a short one. Over the range of paddings the steps
// after it fall across the end of a piece at every even offset; the last
// padding is a stream of 4 MB, never asked for whole.
TEST(DecodeBmpRle, AStreamIsReadInBoundedPiecesAcrossWhichStepsDecodeWhole) {
  const Rows expected = {{7, 8, 9, 0}, {10, 11, 12, 13}, {1, 1, 1, 1}};
  std::vector<std::size_t> paddings;
  for (std::size_t padding = (std::size_t{64} << 10) - 300; padding <= (std::size_t{64} << 10) + 8; padding += 2) {
    paddings.push_back(padding);
  }
  paddings.push_back(std::size_t{4} << 20);
  for (const std::size_t padding : paddings) {
    RleCase c{"long", {4, 1}, expected};
    c.TableSize = 256;
    for (std::size_t i = 0; i < padding / 2; ++i) c.Stream.insert(c.Stream.end(), {5, 2});
    c.Stream.insert(c.Stream.end(), {0, 0, 0, 255});
    for (uint32_t i = 0; i < 255; ++i) c.Stream.push_back(static_cast<uint8_t>(10 + i));
    c.Stream.insert(c.Stream.end(), {0, 0, 0, 0, 3, 7, 8, 9, 0, 0, 1});
    const std::vector<uint8_t> file = RleFile(8, 4, 3, c);
    std::size_t largest = 0;
    const std::vector<uint32_t> pixels = DecodeThroughSource(file, c.Stream.size(), largest);
    ASSERT_EQ(pixels, Colours(expected, Table(256))) << "padding " << padding;
    EXPECT_LE(largest, std::size_t{1} << 20) << "padding " << padding;
  }
}

// Pixel data that ends before the stream's stated length (a file cut short
// while it is read) ends the stream there, as a stream cut at that length
// does.
TEST(DecodeBmpRle, DataThatEndsEarlyEndsTheStream) {
  RleCase c{"cut", {}, {{0}}};
  c.TableSize = 256;
  for (int i = 0; i < 40000; ++i) c.Stream.insert(c.Stream.end(), {0, 2, 0, 0});
  c.Stream.insert(c.Stream.end(), {0, 3, 1, 2, 3, 0, 0, 0, 2, 4, 0, 1});
  const std::vector<uint8_t> file = RleFile(8, 3, 2, c);
  for (const std::size_t cut : {c.Stream.size(), c.Stream.size() - 2, c.Stream.size() - 6, c.Stream.size() - 7,
                                std::size_t{160000}, std::size_t{1}, std::size_t{0}}) {
    RleCase shortened = c;
    shortened.Stream.resize(cut);
    BmpImage image;
    ASSERT_EQ(DecodeBmp(RleFile(8, 3, 2, shortened), image), BmpStatus::Ok);
    std::size_t largest = 0;
    EXPECT_EQ(DecodeThroughSource(file, cut, largest), image.Pixels) << "cut at " << cut;
  }
}

// Pixels the stream never reaches take colour-table entry 0, whatever it is.
TEST(DecodeBmpRle, UnwrittenPixelsTakeEntryZeroNotBlack) {
  BmpDescription d;
  d.BitCount = 8;
  d.Compression = 1;
  d.Width = 3;
  d.Height = 2;
  d.Palette = {0x123456, 0x654321};
  d.PixelData = {1, 1, 0, 1};
  ExpectPicture(MakeBmp(d), 3, 2, {0x123456, 0x123456, 0x123456, 0x654321, 0x123456, 0x123456});
}

}  // namespace
