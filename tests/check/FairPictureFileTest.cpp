// The fair picture's file and what --repair prints about it: the
// original's depth and colour table read back, the paletted and 24-bit
// encoders, the colours changed cells take, the image of the changes, the
// result line and the change list, and the repair's options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/CheckOptions.h"
#include "check/RepairPicture.h"
#include "check/SharedFiles.h"
#include "image/bmp/DecodeBmp.h"
#include "repair/BmpFormat.h"
#include "repair/FairPicture.h"
#include "support/MakeBmp.h"
#include "support/SmallGrids.h"

namespace {

BmpFormat FormatOf(const std::vector<uint8_t>& file) { return ReadBmpFormat(file); }

BmpFormat FormatOf(const std::string& file) {
  return ReadBmpFormat(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
}

BmpImage Decoded(const std::string& file) {
  BmpImage image;
  EXPECT_EQ(DecodeBmp(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()), image),
            BmpStatus::Ok);
  return image;
}

std::vector<uint32_t> Grey(int count) {
  std::vector<uint32_t> palette;
  for (int i = 0; i < count; ++i) palette.push_back(static_cast<uint32_t>(i * 255 / (count - 1)) * 0x010101u);
  return palette;
}

TEST(BmpFormatTest, PalettedOriginalsKeepTheirDepthAndTableOthersGet24Bits) {
  const std::vector<std::vector<uint32_t>> rows = {{0, 1}, {1, 0}};
  struct Case {
    const char* What;
    BmpDescription File;
    uint16_t BitCount;
    std::size_t Entries;
  };
  BmpDescription used3 = PictureFromRows(4, rows, Grey(3));
  BmpDescription rle8 = PictureFromRows(8, rows, Grey(4));
  rle8.Compression = 1;
  rle8.PixelData = {2, 0, 0, 0, 1, 1, 1, 0, 0, 1};
  BmpDescription rle4 = PictureFromRows(4, rows, Grey(16));
  rle4.Compression = 2;
  rle4.PixelData = {2, 0x01, 0, 0, 2, 0x10, 0, 1};
  BmpDescription v5 = PictureFromRows(8, rows, Grey(256));
  v5.Header = BmpHeaderKind::V5;
  BmpDescription v4TopDown = PictureFromRows(1, rows, {0x000000, 0xFFFFFF}, true);
  v4TopDown.Header = BmpHeaderKind::V4;
  BmpDescription core = PictureFromRows(1, rows, {0x000000, 0xFFFFFF});
  core.Header = BmpHeaderKind::Core12;
  BmpDescription tooMany = PictureFromRows(1, rows, {0x000000, 0xFFFFFF});
  tooMany.ClrUsed = 300;  // read as the depth's two
  BmpDescription fieldMasks = PictureFromRows(8, rows, Grey(4));
  fieldMasks.Compression = 3;
  BmpDescription rle8At4 = PictureFromRows(4, rows, Grey(16));
  rle8At4.Compression = 1;
  const Case cases[] = {
      {"1 bit", PictureFromRows(1, rows, {0x112233, 0xEEDDCC}), 1, 2},
      {"4 bits, 3 used", used3, 4, 3},
      {"8 bits", PictureFromRows(8, rows, Grey(256)), 8, 256},
      {"8 bits, RLE8", rle8, 8, 4},
      {"4 bits, RLE4", rle4, 4, 16},
      {"8 bits, V5 header", v5, 8, 256},
      {"1 bit, V4 header, top-down", v4TopDown, 1, 2},
      {"1 bit, more colours used than the depth has", tooMany, 1, 2},
      {"OS/2 header", core, 24, 0},
      {"24 bits", PictureFromRows(24, {{0x102030, 0}}), 24, 0},
      {"32 bits", PictureFromRows(32, {{0x102030, 0}}), 24, 0},
      {"8 bits, bit fields", fieldMasks, 24, 0},
      {"RLE8 at 4 bits", rle8At4, 24, 0},
  };
  for (const Case& c : cases) {
    const BmpFormat format = FormatOf(MakeBmp(c.File));
    EXPECT_EQ(format.BitCount, c.BitCount) << c.What;
    EXPECT_EQ(format.Palette.size(), c.Entries) << c.What;
    if (c.BitCount != 24) {
      const std::vector<uint32_t> expected(c.File.Palette.begin(),
                                           c.File.Palette.begin() + static_cast<std::ptrdiff_t>(c.Entries));
      EXPECT_EQ(format.Palette, expected) << c.What;
    }
  }
}

TEST(BmpFormatTest, HeadersThatDoNotAddUpGive24Bits) {
  const std::vector<uint8_t> whole = MakeBmp(PictureFromRows(8, {{0, 1}}, Grey(256)));
  ASSERT_EQ(FormatOf(whole).BitCount, 8);
  // Cut inside the colour table, inside the header, before the header size.
  for (const std::size_t size : {std::size_t{14 + 40 + 255 * 4}, std::size_t{30}, std::size_t{15}, std::size_t{0}}) {
    const std::vector<uint8_t> head(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const BmpFormat format = FormatOf(head);
    EXPECT_EQ(format.BitCount, 24) << size;
    EXPECT_TRUE(format.Palette.empty()) << size;
  }
  std::vector<uint8_t> notBmp = whole;
  notBmp[0] = 'X';
  EXPECT_EQ(FormatOf(notBmp).BitCount, 24);
  std::vector<uint8_t> twoPlanes = whole;
  twoPlanes[26] = 2;
  EXPECT_EQ(FormatOf(twoPlanes).BitCount, 24);
  std::vector<uint8_t> oddHeader = whole;
  oddHeader[14] = 64;  // OS/2 2.x
  EXPECT_EQ(FormatOf(oddHeader).BitCount, 24);
}

TEST(BmpFormatTest, PalettedFilesComeBackWithTheirPixelsDepthAndTable) {
  struct Case {
    uint16_t BitCount;
    int32_t Width;  // rows that need padding, and bytes shared by pixels
    std::vector<uint32_t> Palette;
  };
  const Case cases[] = {
      {1, 13, {0x102030, 0xF0E0D0}},
      {4, 5, {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0xFFFFFF}},
      {8, 3, Grey(256)},
  };
  for (const Case& c : cases) {
    PixelGrid pixels{c.Width, 3, {}};
    for (int32_t i = 0; i < c.Width * 3; ++i) {
      pixels.Values.push_back(c.Palette[static_cast<std::size_t>(i * 7 + i / 5) % c.Palette.size()]);
    }
    std::string bytes;
    uint16_t written = 0;
    ASSERT_TRUE(EncodeBmp(pixels, BmpFormat{c.BitCount, c.Palette}, bytes, written));
    EXPECT_EQ(written, c.BitCount);
    const uint64_t rowBytes = (static_cast<uint64_t>(c.Width) * c.BitCount + 31) / 32 * 4;
    EXPECT_EQ(bytes.size(), 54 + c.Palette.size() * 4 + rowBytes * 3) << c.BitCount;
    const BmpImage image = Decoded(bytes);
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, 3);
    EXPECT_EQ(image.Pixels, pixels.Values) << c.BitCount;
    const BmpFormat format = FormatOf(bytes);
    EXPECT_EQ(format.BitCount, c.BitCount);
    EXPECT_EQ(format.Palette, c.Palette);
  }
}

TEST(BmpFormatTest, AColourTheTableLacksGives24Bits) {
  const PixelGrid pixels{2, 1, {0x000000, 0x123456}};
  std::string bytes;
  uint16_t written = 0;
  ASSERT_TRUE(EncodeBmp(pixels, BmpFormat{8, {0x000000, 0xFFFFFF}}, bytes, written));
  EXPECT_EQ(written, 24);
  EXPECT_EQ(Decoded(bytes).Pixels, pixels.Values);
  std::string plain;
  ASSERT_TRUE(EncodeBmp24(pixels, plain));
  EXPECT_EQ(bytes, plain);
}

TEST(ChangedColourTest, ChangedCellsLookLikeThePicture) {
  const uint32_t red = 0x800000, blue = 0x000080, cream = 0xF0F0C0, pink = 0xFFC0C0;
  struct Case {
    const char* What;
    PixelGrid Pixels;
    std::vector<std::string> Cells;  // the repaired cells
    std::vector<int32_t> Changed;
    std::vector<uint32_t> Palette;
    std::vector<uint32_t> Expected;  // the changed cells' colours, in order
  };
  const std::vector<Case> cases = {
      {"the most common filled neighbour",
       {3, 2, {red, blue, blue, cream, cream, blue}},
       {"###", ".##"},
       {4},
       {},
       {blue}},
      {"a tie goes to the first neighbour met",
       {3, 2, {red, blue, cream, cream, pink, cream}},
       {"##.", ".#."},
       {4},
       {},
       {red}},
      {"to empty: the light neighbours", {3, 1, {pink, red, cream}}, {"..."}, {1}, {}, {pink}},
      // The changed neighbour (now empty, still dark in the picture) is no
      // filled neighbour: the picture's most common dark colour is taken.
      {"no filled neighbour: the picture's most common",
       {5, 1, {red, blue, cream, cream, red}},
       {"#.#.#"},
       {1, 2},
       {},
       {cream, red}},
      {"no dark colour anywhere: black", {2, 1, {cream, pink}}, {"#."}, {0}, {}, {0x000000}},
      {"no dark colour anywhere, a table: its darkest dark entry",
       {2, 1, {cream, pink}},
       {"#."},
       {0},
       {cream, 0x404040, pink, 0x202020, 0x808080},
       {0x202020}},
      {"no light colour anywhere, a table: its lightest light entry",
       {2, 1, {red, blue}},
       {".#"},
       {0},
       {red, 0xC0C0C0, blue, 0xFFFFFF, 0x303030},
       {0xFFFFFF}},
  };
  for (const Case& c : cases) {
    PixelGrid painted;
    ASSERT_TRUE(PaintChangedCells(c.Pixels, Grid(c.Cells), c.Changed, c.Palette, painted)) << c.What;
    std::vector<uint32_t> expected = c.Pixels.Values;
    for (std::size_t i = 0; i < c.Changed.size(); ++i) expected[static_cast<std::size_t>(c.Changed[i])] = c.Expected[i];
    EXPECT_EQ(painted.Values, expected) << c.What;
  }
  // A table without any dark entry cannot show a cell now filled.
  PixelGrid painted;
  EXPECT_FALSE(PaintChangedCells(PixelGrid{2, 1, {cream, pink}}, Grid({"#."}), std::vector<int32_t>{0},
                                 std::vector<uint32_t>{cream, pink}, painted));
}

TEST(ChangedColourTest, TheFileKeepsTheTableAndFallsBackWhenItCannotShowTheCells) {
  const std::vector<uint32_t> palette = {0xF0F0C0, 0x206020, 0xFFFFFF, 0x102030};
  const PixelGrid pixels{3, 1, {0x206020, 0xF0F0C0, 0xF0F0C0}};
  RepairResult repair;
  repair.Outcome = RepairOutcome::Repaired;
  repair.Cells = Grid({"##."});
  repair.Changed = {1};
  std::string bytes;
  PixelGrid painted;
  uint16_t written = 0;
  ASSERT_TRUE(FairPictureFile(pixels, repair, BmpFormat{4, palette}, bytes, painted, written));
  EXPECT_EQ(written, 4);
  EXPECT_EQ(painted.Values, (std::vector<uint32_t>{0x206020, 0x206020, 0xF0F0C0}));
  EXPECT_EQ(Decoded(bytes).Pixels, painted.Values);
  EXPECT_EQ(FormatOf(bytes).Palette, palette);

  // All light, and a table with no dark entry: 24 bits, and black.
  const PixelGrid light{2, 1, {0xF0F0C0, 0xFFFFFF}};
  repair.Cells = Grid({"#."});
  repair.Changed = {0};
  ASSERT_TRUE(FairPictureFile(light, repair, BmpFormat{1, {0xF0F0C0, 0xFFFFFF}}, bytes, painted, written));
  EXPECT_EQ(written, 24);
  EXPECT_EQ(Decoded(bytes).Pixels, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
}

TEST(ChangedColourDeathTest, CellsTheFileWouldNotShowEndTheRun) {
  // Cell 2 is said to be empty, but its pixel, left as it was, is dark.
  const PixelGrid pixels{3, 1, {0xFFFFFF, 0xFFFFFF, 0x000000}};
  RepairResult repair;
  repair.Outcome = RepairOutcome::Repaired;
  repair.Cells = Grid({"#.."});
  repair.Changed = {0};
  std::string bytes;
  PixelGrid painted;
  uint16_t written = 0;
  EXPECT_EXIT(FairPictureFile(pixels, repair, BmpFormat{}, bytes, painted, written), testing::ExitedWithCode(3),
              "internal error: the repaired picture's cells are not the repair");
  EXPECT_TRUE(bytes.empty());
}

TEST(ChangesImageTest, ScaleMakesCellsVisibleWithinBounds) {
  struct Case {
    int32_t Width, Height, Scale;
  };
  const Case cases[] = {
      {5, 5, 16}, {30, 20, 14},    {40, 30, 10},    {399, 10, 2},  {400, 400, 1},
      {1, 1, 16}, {1, 100000, 12}, {3000, 3000, 1}, {200, 200, 2}, {100, 2000, 4},
  };
  for (const Case& c : cases) {
    const int32_t scale = ChangesImageScale(c.Width, c.Height);
    EXPECT_EQ(scale, c.Scale) << c.Width << "x" << c.Height;
    EXPECT_LE(int64_t{c.Width} * scale * c.Height * scale,
              std::max<int64_t>(ChangesImageMaxPixels, int64_t{c.Width} * c.Height));
  }
}

TEST(ChangesImageTest, ChangedCellsInStrongColoursTheRestFaded) {
  const PixelGrid painted{3, 1, {0x000000, 0x206020, 0xFFFFFF}};
  const PictureCells cells = Grid({"##."});
  const PixelGrid image = ChangesImage(painted, cells, std::vector<int32_t>{1, 2});
  ASSERT_EQ(image.Width, 3 * 16);
  ASSERT_EQ(image.Height, 16);
  for (int32_t y = 0; y < image.Height; ++y) {
    for (int32_t x = 0; x < image.Width; ++x) {
      const uint32_t expected = x < 16 ? 0x7F7F7F : x < 32 ? ChangedToFilledColour : ChangedToEmptyColour;
      ASSERT_EQ(image.Values[static_cast<std::size_t>(y * image.Width + x)], expected) << x << "," << y;
    }
  }
}

TEST(FairPictureTest, ChangesPathGetsChangesBeforeTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"cat-fair.bmp", "cat-fair-changes.bmp"},
                                                                  {"dir/out.BMP", "dir/out-changes.BMP"},
                                                                  {"a.b/out", "a.b/out-changes.bmp"}};
  for (const auto& [fair, changes] : cases) EXPECT_EQ(ChangesPicturePath(fair), changes) << fair;
}

TEST(RepairReportTest, ResultLineNamesTheRepairedPuzzlesDifficulty) {
  RepairResult repaired;
  repaired.Outcome = RepairOutcome::Repaired;
  repaired.Cells = Grid({"#.#", "..."});
  repaired.Changed = {2, 4};
  RepairResult cutShort = repaired;
  cutShort.CutShort = true;
  RepairResult one = repaired;
  one.Changed = {0};
  RepairResult fair, timedOut, notFound, over;
  fair.Outcome = RepairOutcome::AlreadyFair;
  timedOut.Outcome = RepairOutcome::TimedOut;
  notFound.Outcome = RepairOutcome::NotFound;
  over.Outcome = RepairOutcome::OverChangeLimit;
  SolveResult line;
  line.Outcome = Verdict::Unique;
  line.LineLogicAlone = true;
  SolveResult guess;
  guess.Outcome = Verdict::Unique;
  guess.GuessDepth = 2;
  SolveResult undecided;
  undecided.Outcome = Verdict::Undecided;
  CheckOptions options;
  options.TimeLimitSeconds = 2.5;
  CheckOptions withLimits = options;
  withLimits.MaxChanges = 1;
  withLimits.KeepMask = "mask.bmp";
  struct Case {
    RepairResult Result;
    const SolveResult* Verdict;
    const CheckOptions* Options;
    std::string Line;
  };
  const std::vector<Case> cases = {
      {repaired, &line, &options, "cat.bmp: repair: changed 2 cells; now solved by line logic alone\n"},
      {repaired, &guess, &options, "cat.bmp: repair: changed 2 cells; now needs guessing 2 levels deep\n"},
      {repaired, &undecided, &options, "cat.bmp: repair: changed 2 cells\n"},
      {cutShort, &line, &options,
       "cat.bmp: repair: changed 2 cells (the time limit of 2.5 s came before fewer changes were tried); now solved "
       "by line logic alone\n"},
      {one, &line, &options, "cat.bmp: repair: changed 1 cell; now solved by line logic alone\n"},
      {fair, nullptr, &options, "cat.bmp: repair: already fair, nothing changed\n"},
      {timedOut, nullptr, &options,
       "cat.bmp: repair: no fair picture found within the time limit of 2.5 s; nothing written\n"},
      {notFound, nullptr, &options, "cat.bmp: repair: no fair picture found; nothing written\n"},
      {notFound, nullptr, &withLimits,
       "cat.bmp: repair: no fair picture found that keeps the cells of the mask; nothing written\n"},
      {over, nullptr, &withLimits,
       "cat.bmp: repair: no fair picture found with at most 1 changed cell; nothing written\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatRepairResult("cat.bmp", c.Result, c.Verdict, *c.Options), c.Line);
}

TEST(RepairReportTest, OneChangeALine) {
  RepairResult repaired;
  repaired.Outcome = RepairOutcome::Repaired;
  repaired.Cells = Grid({"#.#", "..."});
  repaired.Changed = {2, 4};
  EXPECT_EQ(FormatChangeList(3, repaired), "  row 1, column 3: to filled\n  row 2, column 2: to empty\n");
}

TEST(RepairReportTest, KeepMaxChangesAndOutputOnTheCommandLine) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Error;  // empty: accepted
  };
  const Case cases[] = {
      {{"--repair", "--keep", "m.bmp", "--max-changes", "3", "--output", "o.bmp", "a.bmp"}, ""},
      {{"--repair", "--keep=m.bmp", "--max-changes=0", "--output=o.bmp", "a.bmp"}, ""},
      {{"--repair", "--max-changes", "999999999", "a.bmp"}, ""},
      {{"--keep", "m.bmp", "a.bmp"}, "--keep works with --repair"},
      {{"--max-changes", "2", "a.bmp"}, "--max-changes works with --repair"},
      {{"--output", "o.bmp", "a.bmp"}, "--output works with --repair"},
      {{"--repair", "--max-changes", "-1", "a.bmp"},
       "--max-changes takes a whole number of cells from 0 to 999999999, not \"-1\""},
      {{"--repair", "--max-changes", "1000000000", "a.bmp"},
       "--max-changes takes a whole number of cells from 0 to 999999999, not \"1000000000\""},
      {{"--repair", "--max-changes", "", "a.bmp"},
       "--max-changes takes a whole number of cells from 0 to 999999999, not \"\""},
      {{"--repair", "a.bmp", "--max-changes"}, "--max-changes needs a number of cells"},
      {{"--repair", "a.bmp", "--keep"}, "--keep needs a mask picture"},
      {{"--repair", "--output=", "a.bmp"}, "--output needs a path for the fair picture"},
      {{"--repair", "--output", "o.bmp", "a.bmp", "b.bmp"},
       "--output names one fair picture: give one picture with it, not 2"},
  };
  for (const Case& c : cases) {
    CheckOptions options;
    std::string error;
    const bool accepted = ParseCheckOptions(c.Arguments, options, error);
    EXPECT_EQ(accepted, c.Error.empty()) << testing::PrintToString(c.Arguments);
    EXPECT_EQ(error, c.Error) << testing::PrintToString(c.Arguments);
  }
  CheckOptions options;
  std::string error;
  ASSERT_TRUE(ParseCheckOptions(
      std::vector<std::string>{"--repair", "--keep", "m.bmp", "--max-changes", "7", "--output", "o.bmp", "a.bmp"},
      options, error));
  EXPECT_EQ(options.KeepMask, "m.bmp");
  EXPECT_EQ(options.MaxChanges, 7);
  EXPECT_EQ(options.OutputPath, "o.bmp");
  EXPECT_EQ(options.Pictures, std::vector<std::string>{"a.bmp"});
}

TEST(RepairReportTest, TheFilesARepairWritesAreKnownToTheBatch) {
  CheckOptions options;
  options.Repair = true;
  EXPECT_EQ(FilesCheckTouches("cat.bmp", options).Written,
            (std::vector<std::string>{"cat-fair.bmp", "cat-fair-changes.bmp"}));
  options.OutputPath = "out/fixed.bmp";
  EXPECT_EQ(FilesCheckTouches("cat.bmp", options).Written,
            (std::vector<std::string>{"out/fixed.bmp", "out/fixed-changes.bmp"}));
}

}  // namespace
