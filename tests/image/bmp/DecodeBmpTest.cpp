// The decoder on small made-up files: every depth, header and row order,
// colour tables of every length, pixel data offsets, cut-off data, and the
// refusals with their exact reasons.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "BmpTestHelpers.h"
#include "image/bmp/BmpLayout.h"
#include "image/bmp/DecodeBmp.h"
#include "support/MakeBmp.h"

namespace {

using bmptest::Colours;
using bmptest::Entry;
using bmptest::ExpectPicture;
using bmptest::Flatten;
using bmptest::Table;
using Rows = std::vector<std::vector<uint32_t>>;

struct PictureCase {
  const char* Name;
  std::function<std::vector<uint8_t>()> Make;
  int32_t Width;
  int32_t Height;
  std::vector<uint32_t> Expected;  // top row first
};

void RunCases(const std::vector<PictureCase>& cases) {
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectPicture(c.Make(), c.Width, c.Height, c.Expected);
  }
}

BmpDescription WithHeader(BmpDescription d, BmpHeaderKind header) {
  d.Header = header;
  return d;
}

BmpDescription WithMasks(BmpDescription d, uint32_t compression, std::array<uint32_t, 4> masks,
                         BmpHeaderKind header = BmpHeaderKind::Info40) {
  d.Compression = compression;
  d.Masks = masks;
  d.Header = header;
  return d;
}

const Rows Bits9 = {{1, 0, 1, 1, 0, 0, 1, 0, 1}, {0, 1, 1, 0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 0}};
const Rows Nibbles3 = {{0, 5, 15}, {1, 2, 3}};
const Rows Bytes5 = {{0, 1, 2, 3, 4}, {5, 4, 3, 2, 1}, {2, 2, 0, 0, 5}};
const Rows Rgb3 = {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x010203}};

TEST(DecodeBmp, DecodesEveryDepthHeaderAndRowOrder) {
  const std::vector<uint32_t> two = {0x102030, 0xA0B0C0};
  const std::vector<PictureCase> cases = {
      {"1-bit, 9 wide, bottom-up", [&] { return MakeBmp(PictureFromRows(1, Bits9, two)); }, 9, 3, Colours(Bits9, two)},
      {"1-bit, top-down", [&] { return MakeBmp(PictureFromRows(1, Bits9, two, true)); }, 9, 3, Colours(Bits9, two)},
      {"4-bit, odd width", [] { return MakeBmp(PictureFromRows(4, Nibbles3, Table(16))); }, 3, 2,
       Colours(Nibbles3, Table(16))},
      {"4-bit, top-down", [] { return MakeBmp(PictureFromRows(4, Nibbles3, Table(16), true)); }, 3, 2,
       Colours(Nibbles3, Table(16))},
      {"8-bit, 5 wide", [] { return MakeBmp(PictureFromRows(8, Bytes5, Table(6))); }, 5, 3, Colours(Bytes5, Table(6))},
      {"8-bit, top-down", [] { return MakeBmp(PictureFromRows(8, Bytes5, Table(6), true)); }, 5, 3,
       Colours(Bytes5, Table(6))},
      {"8-bit, V4 header", [] { return MakeBmp(WithHeader(PictureFromRows(8, Bytes5, Table(6)), BmpHeaderKind::V4)); },
       5, 3, Colours(Bytes5, Table(6))},
      {"8-bit, V5 header, top-down",
       [] { return MakeBmp(WithHeader(PictureFromRows(8, Bytes5, Table(6), true), BmpHeaderKind::V5)); }, 5, 3,
       Colours(Bytes5, Table(6))},
      {"1-bit, OS/2 12-byte header (3-byte entries)",
       [&] { return MakeBmp(WithHeader(PictureFromRows(1, Bits9, two), BmpHeaderKind::Core12)); }, 9, 3,
       Colours(Bits9, two)},
      {"4-bit, OS/2 12-byte header",
       [] { return MakeBmp(WithHeader(PictureFromRows(4, Nibbles3, Table(16)), BmpHeaderKind::Core12)); }, 3, 2,
       Colours(Nibbles3, Table(16))},
      {"24-bit, OS/2 12-byte header",
       [] { return MakeBmp(WithHeader(PictureFromRows(24, Rgb3), BmpHeaderKind::Core12)); }, 3, 2, Flatten(Rgb3)},
      {"24-bit, 3 wide (row padding)", [] { return MakeBmp(PictureFromRows(24, Rgb3)); }, 3, 2, Flatten(Rgb3)},
      {"24-bit, top-down", [] { return MakeBmp(PictureFromRows(24, Rgb3, {}, true)); }, 3, 2, Flatten(Rgb3)},
      {"24-bit, unused colour table before the pixels", [] { return MakeBmp(PictureFromRows(24, Rgb3, Table(2))); }, 3,
       2, Flatten(Rgb3)},
      {"24-bit, V5 header", [] { return MakeBmp(WithHeader(PictureFromRows(24, Rgb3), BmpHeaderKind::V5)); }, 3, 2,
       Flatten(Rgb3)},
      {"32-bit BI_RGB: bytes B, G, R and an ignored fourth byte",
       [] {
         return MakeBmp(PictureFromRows(32, {{0xFF112233, 0x00445566}, {0x80778899, 0x7FAABBCC}}));
       },
       2,
       2,
       {0x112233, 0x445566, 0x778899, 0xAABBCC}},
      {"16-bit BI_RGB is 5-5-5, top bit ignored",
       [] {
         return MakeBmp(PictureFromRows(16, {{0x7FFF, 0x7C00, 0x03E0, 0x001F}, {0x8000, 0x0001, 0x0421, 0x4210}}));
       },
       4,
       2,
       {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0x000008, 0x080808, 0x848484}},
      {"16-bit bit fields 5-6-5 after a 40-byte header keep 6-bit green",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(16, {{0xFFFF, 0xF800, 0x07E0}, {0x001F, 0x0020, 0x0840}}), 3,
                                  {0xF800, 0x07E0, 0x001F, 0}));
       },
       3,
       2,
       {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000400, 0x080800}},
      {"16-bit bit fields 4-4-4 in a V5 header",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(16, {{0xF123, 0x0FFF}}), 3, {0x0F00, 0x00F0, 0x000F, 0xF000},
                                  BmpHeaderKind::V5));
       },
       2,
       1,
       {0x112233, 0xFFFFFF}},
      {"16-bit BI_ALPHABITFIELDS after a 40-byte header (four masks)",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(16, {{0x8421, 0x7FFF}}), 6, {0x7C00, 0x03E0, 0x001F, 0x8000}));
       },
       2,
       1,
       {0x080808, 0xFFFFFF}},
      {"32-bit bit fields B, G, R",
       [] {
         return MakeBmp(
             WithMasks(PictureFromRows(32, {{0xFF112233, 0x00445566}}), 3, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}));
       },
       2,
       1,
       {0x112233, 0x445566}},
      {"32-bit bit fields R, G, B in the top three bytes",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(32, {{0x11223344}}), 3, {0xFF000000, 0x00FF0000, 0x0000FF00, 0},
                                  BmpHeaderKind::V4));
       },
       1,
       1,
       {0x112233}},
      {"32-bit BI_ALPHABITFIELDS after a 40-byte header",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(32, {{0x80112233, 0x00445566}}), 6,
                                  {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF}));
       },
       2,
       1,
       {0x221180, 0x554400}},
      {"32-bit 10-10-10 keeps the top 8 bits",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(32, {{(0x3FFu << 20) | (0x200u << 10) | 0x1u}}), 3,
                                  {0x3FF00000, 0x000FFC00, 0x000003FF, 0}));
       },
       1,
       1,
       {0xFF8000}},
      {"a zero mask gives a zero channel",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(32, {{0xFFFFFFFF}}), 3, {0x00FF0000, 0, 0x000000FF, 0}));
       },
       1,
       1,
       {0xFF00FF}},
      {"a mask with a gap uses its lowest run of bits",
       [] {
         return MakeBmp(WithMasks(PictureFromRows(32, {{0x00F0F0F0}}), 3, {0x00FF0000, 0x0000F00F, 0x000000FF, 0}));
       },
       1,
       1,
       {0xF000F0}},
  };
  RunCases(cases);
}

// A field of n bits widens to 8 as b = v << (8 - n), then b | (b >> n);
// fields of 8 bits or more keep their top 8 bits. Checked in the red
// channel of 32-bit and (where it fits) 16-bit pictures.
TEST(DecodeBmp, WidensChannelFieldsOfEveryWidth) {
  struct Widening {
    uint32_t Bits;
    uint32_t Value;
    uint32_t Expected;
  };
  const std::vector<Widening> cases = {
      {1, 0, 0x00},    {1, 1, 0xC0},     {2, 1, 0x50},     {2, 2, 0xA0},      {2, 3, 0xF0},      {3, 1, 0x24},
      {3, 5, 0xB4},    {3, 7, 0xFC},     {4, 0xA, 0xAA},   {4, 0xF, 0xFF},    {5, 1, 0x08},      {5, 16, 0x84},
      {5, 31, 0xFF},   {6, 1, 0x04},     {6, 0x21, 0x86},  {6, 63, 0xFF},     {7, 1, 0x02},      {7, 0x7F, 0xFF},
      {8, 0x5A, 0x5A}, {9, 0x1FF, 0xFF}, {9, 0x101, 0x80}, {10, 0x200, 0x80}, {12, 0xABC, 0xAB}, {16, 0xABCD, 0xAB},
  };
  for (const Widening& w : cases) {
    for (uint16_t depth : {uint16_t{16}, uint16_t{32}}) {
      const uint32_t shift = depth == 16 ? 16 - w.Bits : 3;
      if (depth == 16 && w.Bits > 12) continue;
      SCOPED_TRACE(std::to_string(w.Bits) + " bits, value " + std::to_string(w.Value) + ", depth " +
                   std::to_string(depth));
      const uint32_t mask = ((1u << w.Bits) - 1u) << shift;
      BmpDescription d = PictureFromRows(depth, {{w.Value << shift}});
      d.Compression = 3;
      d.Masks = std::array<uint32_t, 4>{mask, 0, 0, 0};
      ExpectPicture(MakeBmp(d), 1, 1, {w.Expected << 16});
    }
  }
  // A whole 32-bit field keeps its top byte.
  BmpDescription whole = PictureFromRows(32, {{0x12345678}});
  whole.Compression = 3;
  whole.Masks = std::array<uint32_t, 4>{0, 0xFFFFFFFF, 0, 0};
  ExpectPicture(MakeBmp(whole), 1, 1, {0x001200});
}

TEST(DecodeBmp, ColourTablesOfEveryLength) {
  const Rows bytes = {{0, 1, 2, 3, 200, 255}};
  const std::vector<PictureCase> cases = {
      {"an index past a short table is black", [&] { return MakeBmp(PictureFromRows(8, bytes, Table(3))); }, 6, 1,
       Colours(bytes, Table(3))},
      {"a one-entry table for 1 bit",
       [] {
         return MakeBmp(PictureFromRows(1, {{0, 1, 0}}, {0x123456}));
       },
       3,
       1,
       {0x123456, 0, 0x123456}},
      {"biClrUsed 0 means the depth's full table",
       [] {
         BmpDescription d = PictureFromRows(4, {{0, 15, 7}}, Table(16));
         d.ClrUsed = 0;
         return MakeBmp(d);
       },
       3,
       1,
       {Entry(0), Entry(15), Entry(7)}},
      {"a table longer than the depth needs (16 entries for 1 bit)",
       [] {
         return MakeBmp(PictureFromRows(1, {{1, 0}}, Table(16)));
       },
       2,
       1,
       {Entry(1), Entry(0)}},
      {"a 300-entry table: 256 used, pixels after all 300",
       [&] { return MakeBmp(PictureFromRows(8, bytes, Table(300))); }, 6, 1, Colours(bytes, Table(256))},
      {"an absurd biClrUsed is capped at 256; the table may run into the pixels",
       [] {
         Rows rows(40, std::vector<uint32_t>(40, 0));
         for (uint32_t y = 0; y < 40; ++y) rows[y][y] = y % 4;
         BmpDescription d = PictureFromRows(8, rows, Table(4));
         d.ClrUsed = 0x12345678;
         return MakeBmp(d);
       },
       40, 40,
       [] {
         std::vector<uint32_t> out(1600, Entry(0));
         for (uint32_t y = 0; y < 40; ++y) out[y * 40 + y] = Entry(y % 4);
         return out;
       }()},
      {"a zeroed 256-entry table gives black",
       [&] { return MakeBmp(PictureFromRows(8, bytes, std::vector<uint32_t>(256, 0))); }, 6, 1,
       std::vector<uint32_t>(6, 0)},
      {"the fourth byte of a table entry is ignored",
       [] {
         std::vector<uint8_t> file = MakeBmp(PictureFromRows(1, {{0, 1}}, {0x010203, 0x040506}));
         file[14 + 40 + 3] = 0xFF;
         file[14 + 40 + 7] = 0x80;
         return file;
       },
       2,
       1,
       {0x010203, 0x040506}},
  };
  RunCases(cases);
}

TEST(DecodeBmp, FindsThePixelDataWhereTheFileSays) {
  const Rows rows = {{1, 2}, {3, 0}};
  const std::vector<PictureCase> cases = {
      {"a gap before the pixels (bfOffBits honoured)",
       [&] {
         BmpDescription d = PictureFromRows(8, rows, Table(4));
         d.GapBytes = 10;
         return MakeBmp(d);
       },
       2, 2, Colours(rows, Table(4))},
      {"bfOffBits 0: the pixels follow the colour table",
       [&] {
         BmpDescription d = PictureFromRows(8, rows, Table(4));
         d.OffBits = 0;
         return MakeBmp(d);
       },
       2, 2, Colours(rows, Table(4))},
      {"bfOffBits 0: the pixels follow biClrUsed entries (8-bit, 2 of 256)",
       [&] {
         BmpDescription d = PictureFromRows(8, rows, Table(2));
         d.OffBits = 0;
         return MakeBmp(d);
       },
       2, 2, Colours(rows, Table(2))},
      {"bfOffBits 0: the pixels follow the masks",
       [] {
         BmpDescription d = PictureFromRows(16, {{0x7C00}});
         d.Compression = 3;
         d.Masks = std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0};
         d.OffBits = 0;
         return MakeBmp(d);
       },
       1,
       1,
       {0xFF0000}},
      {"bfOffBits inside the colour table: the table runs into the pixels",
       [] {
         BmpDescription d = PictureFromRows(8, {{1, 1}}, {0x111111, 0x222222, 0x333333, 0x444444});
         d.OffBits = 14 + 40 + 3 * 4;  // the pixels are read from entry 3
         return MakeBmp(d);
       },
       // entry 3 is stored as 44 44 44 00: the row is indexes 0x44, 0x44.
       2,
       1,
       {0, 0}},
  };
  RunCases(cases);
}

std::vector<uint8_t> cut(BmpDescription d, size_t keep) {
  d.PixelData.resize(keep);
  return MakeBmp(d);
}

// Pixel data the file does not hold reads as zero bytes: index 0 (colour-
// table entry 0) for indexed pictures, black for the others.
TEST(DecodeBmp, PixelDataCutShortReadsAsZeroBytes) {
  const Rows bytes = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const std::vector<PictureCase> cases = {
      {"8-bit: bottom row whole, next row half, top row missing",
       [&] { return cut(PictureFromRows(8, bytes, Table(13)), 6); }, 4, 3,
       Colours({{0, 0, 0, 0}, {5, 6, 0, 0}, {9, 10, 11, 12}}, Table(13))},
      {"8-bit top-down: the bottom rows go missing", [&] { return cut(PictureFromRows(8, bytes, Table(13), true), 5); },
       4, 3, Colours({{1, 2, 3, 4}, {5, 0, 0, 0}, {0, 0, 0, 0}}, Table(13))},
      {"1-bit: only the first byte of the bottom row",
       [] {
         return cut(PictureFromRows(1, {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 0, 1, 0, 1, 0, 1, 0, 1, 1}}, Table(2)), 1);
       },
       10, 2, Colours({{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 1, 0, 0, 0}}, Table(2))},
      {"24-bit: a pixel cut between its bytes",
       [] {
         return cut(PictureFromRows(24, {{0x112233, 0x445566}}), 4);
       },
       2,
       1,
       {0x112233, 0x000066}},
      {"16-bit bit fields: missing pixels are black",
       [] {
         BmpDescription d = PictureFromRows(16, {{0x7FFF, 0x7FFF}, {0x7FFF, 0x7FFF}});
         d.Compression = 3;
         d.Masks = std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0};
         d.PixelData.resize(6);
         return MakeBmp(d);
       },
       2,
       2,
       {0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}},
      {"32-bit: no pixel data at all",
       [] {
         return cut(PictureFromRows(32, {{0x112233, 0x445566}}), 0);
       },
       2,
       1,
       {0, 0}},
      {"8-bit: no pixel data at all (bfOffBits at the end of the file)",
       [&] { return cut(PictureFromRows(8, bytes, Table(13)), 0); }, 4, 3, std::vector<uint32_t>(12, Entry(0))},
  };
  RunCases(cases);
}

// ---- Refusals ---------------------------------------------------------------

struct RefusalCase {
  const char* Name;
  std::function<std::vector<uint8_t>()> Make;
  BmpStatus Expected;
};

BmpDescription Small8() { return PictureFromRows(8, {{1, 2}, {3, 0}}, Table(4)); }
BmpDescription Small24() { return PictureFromRows(24, {{0x112233}}); }

std::vector<uint8_t> Made(const std::function<void(BmpDescription&)>& change, BmpDescription (*base)() = Small8) {
  BmpDescription d = base();
  change(d);
  return MakeBmp(d);
}

std::vector<uint8_t> Cut(std::vector<uint8_t> file, size_t size) {
  file.resize(size);
  return file;
}

TEST(DecodeBmp, RefusesWithTheRightReasonAndLeavesTheImageAlone) {
  const std::vector<RefusalCase> cases = {
      {"empty file", [] { return std::vector<uint8_t>{}; }, BmpStatus::Truncated},
      {"one byte", [] { return std::vector<uint8_t>{'B'}; }, BmpStatus::Truncated},
      {"not BM",
       [] {
         std::vector<uint8_t> file = MakeBmp(Small8());
         file[1] = 'A';
         return file;
       },
       BmpStatus::BadMagic},
      {"file header only", [] { return Cut(MakeBmp(Small8()), 14); }, BmpStatus::Truncated},
      {"info header cut short", [] { return Cut(MakeBmp(Small8()), 14 + 30); }, BmpStatus::Truncated},
      {"OS/2 header cut short", [] { return Cut(MakeBmp(WithHeader(Small24(), BmpHeaderKind::Core12)), 14 + 10); },
       BmpStatus::Truncated},
      {"masks cut short",
       [] {
         return Cut(MakeBmp(WithMasks(PictureFromRows(16, {{1}}), 3, {0xF800, 0x07E0, 0x001F, 0})), 14 + 40 + 8);
       },
       BmpStatus::Truncated},
      {"colour table cut short",
       [] {
         BmpDescription d = Small8();
         d.PixelData.clear();
         d.ClrUsed = 0;  // 256 entries needed, 4 present
         d.OffBits = 14 + 40;
         return MakeBmp(d);
       },
       BmpStatus::Truncated},
      {"OS/2 table cut short (always 2^depth entries)",
       [] { return MakeBmp(WithHeader(PictureFromRows(8, {{1}}, Table(4)), BmpHeaderKind::Core12)); },
       BmpStatus::Truncated},
      {"OS/2 2.x 16-byte header", [] { return Made([](BmpDescription& d) { d.HeaderSize = 16; }); },
       BmpStatus::UnsupportedHeader},
      {"OS/2 2.x 64-byte header", [] { return Made([](BmpDescription& d) { d.HeaderSize = 64; }); },
       BmpStatus::UnsupportedHeader},
      {"52-byte header", [] { return Made([](BmpDescription& d) { d.HeaderSize = 52; }); },
       BmpStatus::UnsupportedHeader},
      {"56-byte header", [] { return Made([](BmpDescription& d) { d.HeaderSize = 56; }); },
       BmpStatus::UnsupportedHeader},
      {"66-byte header", [] { return Made([](BmpDescription& d) { d.HeaderSize = 66; }); }, BmpStatus::BadHeaderSize},
      {"header size 0", [] { return Made([](BmpDescription& d) { d.HeaderSize = 0; }); }, BmpStatus::BadHeaderSize},
      {"header size 41", [] { return Made([](BmpDescription& d) { d.HeaderSize = 41; }); }, BmpStatus::BadHeaderSize},
      {"header size past the end of the file",
       [] {
         std::vector<uint8_t> file = MakeBmp(Small8());
         file[14] = 124;  // claims V5 but the file is shorter than that
         return Cut(file, 14 + 100);
       },
       BmpStatus::Truncated},
      {"width 0", [] { return Made([](BmpDescription& d) { d.Width = 0; }); }, BmpStatus::BadDimensions},
      {"negative width", [] { return Made([](BmpDescription& d) { d.Width = -2; }); }, BmpStatus::BadDimensions},
      {"height 0", [] { return Made([](BmpDescription& d) { d.Height = 0; }); }, BmpStatus::BadDimensions},
      {"height INT32_MIN",
       [] { return Made([](BmpDescription& d) { d.Height = std::numeric_limits<int32_t>::min(); }); },
       BmpStatus::BadDimensions},
      {"OS/2 width 0",
       [] {
         return Made([](BmpDescription& d) { d.Width = 0; },
                     [] { return WithHeader(Small24(), BmpHeaderKind::Core12); });
       },
       BmpStatus::BadDimensions},
      {"surface of exactly 2^31 bytes",
       [] {
         return Made([](BmpDescription& d) {
           d.Width = 32768;
           d.Height = 16384;
         });
       },
       BmpStatus::TooLarge},
      {"top-down surface past 2^31 bytes",
       [] {
         return Made([](BmpDescription& d) {
           d.Width = 16384;
           d.Height = -32769;
         });
       },
       BmpStatus::TooLarge},
      {"largest sizes",
       [] {
         return Made([](BmpDescription& d) {
           d.Width = std::numeric_limits<int32_t>::max();
           d.Height = std::numeric_limits<int32_t>::max();
         });
       },
       BmpStatus::TooLarge},
      {"OS/2 65535 x 65535",
       [] {
         return Made(
             [](BmpDescription& d) {
               d.Width = 65535;
               d.Height = 65535;
             },
             [] { return WithHeader(Small24(), BmpHeaderKind::Core12); });
       },
       BmpStatus::TooLarge},
      {"planes 0", [] { return Made([](BmpDescription& d) { d.Planes = 0; }); }, BmpStatus::BadPlanes},
      {"planes 2", [] { return Made([](BmpDescription& d) { d.Planes = 2; }); }, BmpStatus::BadPlanes},
      {"0 bits per pixel", [] { return Made([](BmpDescription& d) { d.BitCount = 0; }); }, BmpStatus::BadBitCount},
      {"2 bits per pixel", [] { return Made([](BmpDescription& d) { d.BitCount = 2; }); }, BmpStatus::BadBitCount},
      {"64 bits per pixel", [] { return Made([](BmpDescription& d) { d.BitCount = 64; }); }, BmpStatus::BadBitCount},
      {"30000 bits per pixel", [] { return Made([](BmpDescription& d) { d.BitCount = 30000; }); },
       BmpStatus::BadBitCount},
      {"OS/2 2 bits per pixel",
       [] {
         return Made([](BmpDescription& d) { d.BitCount = 2; },
                     [] { return WithHeader(Small24(), BmpHeaderKind::Core12); });
       },
       BmpStatus::BadBitCount},
      {"RLE8 with 4 bits",
       [] {
         return Made([](BmpDescription& d) {
           d.BitCount = 4;
           d.Compression = 1;
         });
       },
       BmpStatus::BadCompression},
      {"RLE8 with 24 bits", [] { return Made([](BmpDescription& d) { d.Compression = 1; }, Small24); },
       BmpStatus::BadCompression},
      {"RLE4 with 8 bits", [] { return Made([](BmpDescription& d) { d.Compression = 2; }); },
       BmpStatus::BadCompression},
      {"bit fields with 8 bits",
       [] {
         return Made([](BmpDescription& d) {
           d.Compression = 3;
           d.Masks = std::array<uint32_t, 4>{1, 2, 4, 0};
         });
       },
       BmpStatus::BadCompression},
      {"bit fields with 24 bits",
       [] {
         return Made(
             [](BmpDescription& d) {
               d.Compression = 3;
               d.Masks = std::array<uint32_t, 4>{1, 2, 4, 0};
             },
             Small24);
       },
       BmpStatus::BadCompression},
      {"alpha bit fields with 24 bits",
       [] {
         return Made(
             [](BmpDescription& d) {
               d.Compression = 6;
               d.Masks = std::array<uint32_t, 4>{1, 2, 4, 8};
             },
             Small24);
       },
       BmpStatus::BadCompression},
      {"compression 3 with 1 bit (OS/2 Huffman)",
       [] {
         return Made([](BmpDescription& d) {
           d.BitCount = 1;
           d.Compression = 3;
         });
       },
       BmpStatus::UnsupportedCompression},
      {"BI_JPEG",
       [] {
         return Made([](BmpDescription& d) {
           d.BitCount = 0;
           d.Compression = 4;
         });
       },
       BmpStatus::UnsupportedCompression},
      {"BI_PNG",
       [] {
         return Made([](BmpDescription& d) {
           d.BitCount = 0;
           d.Compression = 5;
         });
       },
       BmpStatus::UnsupportedCompression},
      {"RLE24 (compression 4 with 24 bits)", [] { return Made([](BmpDescription& d) { d.Compression = 4; }, Small24); },
       BmpStatus::UnsupportedCompression},
      {"compression 7", [] { return Made([](BmpDescription& d) { d.Compression = 7; }, Small24); },
       BmpStatus::UnsupportedCompression},
      {"CMYK compression 11", [] { return Made([](BmpDescription& d) { d.Compression = 11; }, Small24); },
       BmpStatus::UnsupportedCompression},
      {"bfOffBits inside the info header", [] { return Made([](BmpDescription& d) { d.OffBits = 14 + 20; }); },
       BmpStatus::BadPixelOffset},
      {"bfOffBits inside the masks",
       [] {
         return Made(
             [](BmpDescription& d) {
               d.Compression = 3;
               d.Masks = std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
               d.OffBits = 14 + 40 + 4;
             },
             [] { return PictureFromRows(32, {{1}}); });
       },
       BmpStatus::BadPixelOffset},
      {"bfOffBits past the end of the file",
       [] {
         std::vector<uint8_t> file = MakeBmp(Small8());
         const uint32_t past = static_cast<uint32_t>(file.size() + 1);
         for (int i = 0; i < 4; ++i) file[10 + static_cast<size_t>(i)] = static_cast<uint8_t>(past >> (8 * i));
         return file;
       },
       BmpStatus::BadPixelOffset},
      {"bfOffBits 0xFFFFFFFF", [] { return Made([](BmpDescription& d) { d.OffBits = 0xFFFFFFFFu; }); },
       BmpStatus::BadPixelOffset},
  };

  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    BmpImage image;
    image.Width = 7;
    image.Height = 9;
    image.Pixels.assign(3, 0xABCDEFu);
    const std::vector<uint8_t> file = c.Make();
    EXPECT_EQ(DecodeBmp(file, image), c.Expected) << "got: " << DescribeBmpStatus(DecodeBmp(file, image));
    EXPECT_EQ(image.Width, 7);
    EXPECT_EQ(image.Height, 9);
    EXPECT_EQ(image.Pixels, std::vector<uint32_t>(3, 0xABCDEFu));
  }
}

// The header checks run in a fixed order, and a file with two faults is
// refused for the one checked first: each case breaks a check and a later
// one.
TEST(DecodeBmp, TwoFaultsAreRefusedForTheOneCheckedFirst) {
  const auto small16 = [] { return PictureFromRows(16, {{1}}); };
  const std::vector<RefusalCase> cases = {
      {"not BM, and a header size no loader knows",
       [] {
         std::vector<uint8_t> file = Made([](BmpDescription& d) { d.HeaderSize = 66; });
         file[0] = 'X';
         return file;
       },
       BmpStatus::BadMagic},
      {"OS/2 2.x header, and width 0",
       [] {
         return Made([](BmpDescription& d) {
           d.HeaderSize = 16;
           d.Width = 0;
         });
       },
       BmpStatus::UnsupportedHeader},
      {"width 0, and planes 2",
       [] {
         return Made([](BmpDescription& d) {
           d.Width = 0;
           d.Planes = 2;
         });
       },
       BmpStatus::BadDimensions},
      {"surface past 2^31 bytes, and planes 2",
       [] {
         return Made([](BmpDescription& d) {
           d.Width = 32768;
           d.Height = 16384;
           d.Planes = 2;
         });
       },
       BmpStatus::TooLarge},
      {"planes 2, and 2 bits per pixel",
       [] {
         return Made([](BmpDescription& d) {
           d.Planes = 2;
           d.BitCount = 2;
         });
       },
       BmpStatus::BadPlanes},
      {"BI_JPEG, and 2 bits per pixel",
       [] {
         return Made([](BmpDescription& d) {
           d.BitCount = 2;
           d.Compression = 4;
         });
       },
       BmpStatus::UnsupportedCompression},
      {"2 bits per pixel, and RLE8",
       [] {
         return Made([](BmpDescription& d) {
           d.BitCount = 2;
           d.Compression = 1;
         });
       },
       BmpStatus::BadBitCount},
      {"RLE8 with 24 bits, and bfOffBits past the end",
       [] {
         return Made(
             [](BmpDescription& d) {
               d.Compression = 1;
               d.OffBits = 0xFFFFFFFFu;
             },
             Small24);
       },
       BmpStatus::BadCompression},
      {"bit-field masks cut off, and bfOffBits past the end",
       [small16] {
         BmpDescription d = small16();
         d.Compression = 3;
         d.Masks = std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0};
         d.OffBits = 0xFFFFFFFFu;
         return Cut(MakeBmp(d), 14 + 40 + 8);
       },
       BmpStatus::Truncated},
      {"colour table cut off, and bfOffBits past the end",
       [] { return Cut(Made([](BmpDescription& d) { d.OffBits = 0xFFFFFFFFu; }), 14 + 40 + 8); }, BmpStatus::Truncated},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bmp::BmpLayout layout;
    EXPECT_EQ(bmp::ValidateBmp(c.Make(), layout), c.Expected);
  }
}

// The size limit is checked before anything is allocated, so its edges
// can be probed with headers alone.
TEST(DecodeBmp, SizeLimitIsTheLargestSurfaceUnder2GiB) {
  struct SizeCase {
    int32_t Width;
    int32_t Height;
    BmpStatus Expected;
  };
  const std::vector<SizeCase> cases = {
      {32767, 16384, BmpStatus::Ok},       {32768, 16384, BmpStatus::TooLarge}, {1, 536870911, BmpStatus::Ok},
      {1, 536870912, BmpStatus::TooLarge}, {536870911, -1, BmpStatus::Ok},      {536870912, -1, BmpStatus::TooLarge},
      {46340, -11585, BmpStatus::Ok},      {46341, 11586, BmpStatus::TooLarge},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    BmpDescription d = PictureFromRows(24, {{0}});
    d.Width = c.Width;
    d.Height = c.Height;
    d.PixelData.clear();
    bmp::BmpLayout layout;
    EXPECT_EQ(bmp::ValidateBmp(MakeBmp(d), layout), c.Expected);
  }
}

TEST(DecodeBmp, DescribesEveryStatus) {
  for (int s = 0; s <= static_cast<int>(BmpStatus::OutOfMemory); ++s) {
    const std::string text = DescribeBmpStatus(static_cast<BmpStatus>(s));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown BMP status") << s;
  }
}

}  // namespace
