// velmora-check --repair run as a process: the fair picture written beside
// the original, what it prints, velmora's page of the repaired picture, and
// the failures a user can cause.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "puzzle/ThresholdCells.h"
#include "repair/BmpFormat.h"
#include "support/MakeBmp.h"
#include "support/PageLines.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

// A picture from rows of text: '#' black, 'g' a dark green (filled), 'y' a
// light yellow (empty), anything else white.
std::string Picture(const std::vector<std::string>& rows) {
  // Pixels are listed row after row, top text row first, so every row must be as wide as the
  // first. For example, "g...." gives one 0x206020 pixel and then four white ones.
  std::vector<uint32_t> pixels;
  for (const std::string& row : rows) {
    for (const char c : row) {
      pixels.push_back(c == '#' ? 0x000000 : c == 'g' ? 0x206020 : c == 'y' ? 0xF0F080 : 0xFFFFFF);
    }
  }
  // Width comes from the first row, so `rows` must not be empty. Height is the number of rows.
  return SimpleBmp24(static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()), pixels);
}

// Four cells that pair up with their rows and columns any way, in colour.
const std::vector<std::string> Scattered = {"g....", ".#...", "..y..", "...#.", "....#"};

// EXPECT rather than ASSERT lets this helper return a value. If loading fails, the path is
// reported and an empty default grid comes back, so the comparisons that follow fail too.
PixelGrid LoadPixels(const std::string& path) {
  PixelGrid pixels;
  EXPECT_TRUE(LoadBitmapGrid(WideFromUtf8(path), pixels)) << path;
  return pixels;
}

// gtest builds a new fixture for each test, so every test gets its own empty temporary folder. The
// program runs with that folder as its working directory.
class RepairProgramTest : public testing::Test {
 protected:
  // Runs the program under test, named by the VELMORA_CHECK_PROGRAM macro, inside Folder. Relative
  // names such as "cat.bmp" therefore resolve to files written by Write.
  ProgramRun Run(std::vector<std::string> arguments) {
    ProgramLaunch launch;
    launch.Program = VELMORA_CHECK_PROGRAM;
    launch.Arguments = std::move(arguments);
    launch.WorkingDirectory = Folder.Path;
    ProgramRun run = RunProgram(launch);
    // A nonzero signal means the process was killed rather than exiting. Its standard error is
    // shown to help find out why. The exit status is left for each test to check.
    EXPECT_EQ(run.Signal, 0) << run.StandardError;
    return run;
  }
  // Returns the bare name, not the full path, so it can be passed straight to Run as an argument
  // relative to the working directory.
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(Folder / name, bytes);
    return name;
  }

  TempDir Folder;
};

// The changed cells the repair lists, one a line, as (row, column, filled).
std::vector<std::tuple<int, int, bool>> ChangesNamed(const std::string& output) {
  std::vector<std::tuple<int, int, bool>> changes;
  // The lookahead matches the trailing newline without consuming it. That newline is then free to
  // serve as the leading "\n" of the next change line, so back-to-back lines such as "\n  row 2,
  // column 3: to empty\n  row 4, column 1: to filled\n" both match.
  const std::regex change("\n  row (\\d+), column (\\d+): to (filled|empty)(?=\n)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), change); it != std::sregex_iterator(); ++it) {
    // Rows and columns stay 1-based, as printed. Callers subtract 1 when they index pixels.
    changes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3] == "filled");
  }
  return changes;
}

// The colour a changed cell takes: the most common colour among its
// unchanged neighbours that read as it now does (the first met on a tie),
// else the picture's most common such colour (the lower on a tie), else
// black or white.
uint32_t ColourAround(const PixelGrid& pixels, const std::vector<bool>& changed, int32_t x, int32_t y, bool filled) {
  // Scans the up to eight neighbours in reading order, top-left first. Counts are kept in the
  // order colours are first met, which is what makes the first-met colour win a tie.
  std::vector<std::pair<uint32_t, int>> counts;
  for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
    for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
      // Skips the cell itself and any position off the picture. A corner cell therefore has only
      // three neighbours to look at.
      if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx >= pixels.Width || ny >= pixels.Height) continue;
      const auto at = static_cast<std::size_t>(ny * pixels.Width + nx);
      // Neighbours that are changed themselves, or that read the other way from the cell's new
      // state, don't vote.
      if (changed[at] || IsFilledPixel(pixels.Values[at]) != filled) continue;
      auto it = std::find_if(counts.begin(), counts.end(), [&](auto& c) { return c.first == pixels.Values[at]; });
      // When a colour is seen for the first time it is appended with a count of zero and then
      // incremented below.
      if (it == counts.end()) it = counts.insert(counts.end(), {pixels.Values[at], 0});
      ++it->second;
    }
  }
  if (counts.empty()) {
    // A std::map iterates in ascending colour order. Copying it into `counts` places the lower
    // colour first, so it wins a tie at the max_element step.
    std::map<uint32_t, int> all;
    for (const uint32_t colour : pixels.Values) {
      if (IsFilledPixel(colour) == filled) ++all[colour];
    }
    for (const auto& [colour, count] : all) counts.emplace_back(colour, count);
  }
  // This is reached only when no pixel anywhere in the picture reads as the wanted state.
  if (counts.empty()) return filled ? 0x000000 : 0xFFFFFF;
  // With a strict less-than comparison, max_element returns the first of several equal maxima. For
  // example, a 'y' cell at x=2, y=2 of Scattered that becomes filled has two black neighbours at
  // (1,1) and (3,3), both reading as filled, so black wins with 2.
  return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The picture with the changes the repair lists painted as it paints them.
std::vector<uint32_t> PaintedAsListed(const PixelGrid& pixels, const std::vector<std::tuple<int, int, bool>>& changes) {
  // Every changed cell is marked before any is painted. This way ColourAround ignores all changed
  // neighbours, not only those painted so far.
  std::vector<bool> changed(pixels.Values.size(), false);
  for (const auto& [row, column, filled] : changes) {
    // Converts a 1-based change to a reading-order index. Row 2, column 3 in a width-5 picture
    // gives index 1*5+2 = 7.
    changed[static_cast<std::size_t>((row - 1) * pixels.Width + (column - 1))] = true;
  }
  std::vector<uint32_t> painted = pixels.Values;
  for (const auto& [row, column, filled] : changes) {
    // Colours are picked from the original `pixels`, not from `painted`. The order of the changes
    // therefore never affects the result.
    painted[static_cast<std::size_t>((row - 1) * pixels.Width + (column - 1))] =
        ColourAround(pixels, changed, column - 1, row - 1, filled);
  }
  return painted;
}

// The cells of a picture, '#' filled and '.' empty, in reading order.
std::string CellText(const PixelGrid& pixels) {
  std::string text;
  // Each pixel's colour is reduced to filled or empty, so two pictures can be compared as puzzles
  // whatever their colours.
  for (const uint32_t pixel : pixels.Values) text += IsFilledPixel(pixel) ? '#' : '.';
  return text;
}

// The cells of `pixels` with the listed changes made.
std::string CellTextChanged(const PixelGrid& pixels, const std::vector<std::tuple<int, int, bool>>& changes) {
  std::string text = CellText(pixels);
  for (const auto& [row, column, filled] : changes) {
    char& cell = text[static_cast<std::size_t>((row - 1) * pixels.Width + (column - 1))];
    // A listed change that leaves the cell as it already was counts as a failure. The cell is
    // still set, so the comparison goes on.
    EXPECT_NE(cell, filled ? '#' : '.') << "a change must change the cell";
    cell = filled ? '#' : '.';
  }
  return text;
}

BmpFormat FormatOfFile(const std::string& bytes) {
  // The span only views the string's bytes, so `bytes` must stay alive for the whole call.
  return ReadBmpFormat(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST_F(RepairProgramTest, WritesAFairPictureBesideTheOriginalKeepingEveryUnchangedPixel) {
  const std::string original = Picture(Scattered);
  Write("cat.bmp", original);
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  EXPECT_EQ(run.StandardError, "");
  // The original file must come through byte for byte untouched.
  EXPECT_EQ(ReadFileBytes(Folder / "cat.bmp"), original);
  // Exactly three files must exist: the original, the fair picture and the image of the changes.
  // The expected names are in byte order, and '-' sorts before '.'.
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat-fair-changes.bmp", "cat-fair.bmp", "cat.bmp"}));

  // The check's own lines, then the repair, the new verdict and the grid.
  EXPECT_NE(run.StandardOutput.find("cat.bmp: 5x5: NOT unique"), std::string::npos) << run.StandardOutput;
  // The leading newline ties the match to the start of a line, so it cannot be part of the
  // original's own line.
  EXPECT_NE(run.StandardOutput.find("\ncat-fair.bmp: 5x5: unique"), std::string::npos) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find("  (# filled, . empty, * changed to filled, o changed to empty)\n"),
            std::string::npos);
  const auto changes = ChangesNamed(run.StandardOutput);
  ASSERT_FALSE(changes.empty()) << run.StandardOutput;
  // The repair of Scattered needs at most three changed cells.
  EXPECT_LE(changes.size(), 3u);

  // Every pixel as it was, but the changed cells: in the colours around them.
  const PixelGrid before = LoadPixels(Folder / "cat.bmp");
  const PixelGrid after = LoadPixels(Folder / "cat-fair.bmp");
  ASSERT_EQ(after.Values.size(), before.Values.size());
  const std::vector<uint32_t> expected = PaintedAsListed(before, changes);
  EXPECT_EQ(after.Values, expected);
  // The filled and empty reading of the result must differ from the original at the listed cells
  // and nowhere else.
  EXPECT_EQ(CellText(after), CellTextChanged(before, changes));
  // The file itself, byte for byte as the tests' own BMP writer makes it.
  EXPECT_EQ(ReadFileBytes(Folder / "cat-fair.bmp"), SimpleBmp24(5, 5, expected));

  // velmora-check confirms it.
  const ProgramRun check = Run({"cat-fair.bmp"});
  // The plain check of the repaired picture must exit with 0.
  EXPECT_EQ(check.ExitStatus, 0) << check.StandardOutput;
}

TEST_F(RepairProgramTest, VelmorasPageOfTheRepairedPictureCarriesExactlyTheChangedCells) {
  Write("cat.bmp", Picture(Scattered));
  const ProgramRun run = Run({"--repair", "--line", "cat.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  // With --line, the verdict on the fair picture must also say it needs only line logic.
  EXPECT_NE(run.StandardOutput.find("cat-fair.bmp: 5x5: unique, solved by line logic alone\n"), std::string::npos);

  // velmora from a folder of its own (no settings file: default colours).
  std::filesystem::create_directory(Folder / "bin");
  // ProgramPath is copied into a new folder, so it finds no settings file next to it. chmod then
  // makes the copy executable.
  std::filesystem::copy_file(ProgramPath(), Folder / "bin/velmora");
  chmod((Folder / "bin/velmora").c_str(), 0755);
  ProgramLaunch launch;
  launch.Program = Folder / "bin/velmora";
  launch.Arguments = {Folder / "cat-fair.bmp"};
  launch.WorkingDirectory = Folder.Path;
  const ProgramRun velmora = RunProgram(launch);
  ASSERT_EQ(velmora.ExitStatus, 0) << velmora.StandardError;
  const std::string page = ReadFileBytes(Folder / "cat-fair.html");

  // The page's solution cells, row by row: the original with the changes.
  std::string cells;
  // Only cells in the default black or white are matched, which are the solution's cells. Other
  // bgcolor values on the page are skipped.
  const std::regex cell("bgcolor=\"#(000000|FFFFFF)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), cell); it != std::sregex_iterator(); ++it) {
    cells += (*it)[1] == "000000" ? '#' : '.';
  }
  std::string expected;
  for (const std::string& row : Scattered) {
    // By Picture's key, 'g' counts as filled and 'y' as empty, just like '#' and '.'.
    for (const char c : row) expected += c == '#' || c == 'g' ? '#' : '.';
  }
  for (const auto& [row, column, filled] : ChangesNamed(run.StandardOutput)) {
    // The picture is 5 wide, so row r, column c maps to index (r-1)*5 + (c-1).
    char& place = expected[static_cast<std::size_t>((row - 1) * 5 + (column - 1))];
    EXPECT_NE(place, filled ? '#' : '.') << "a change must change the cell";
    place = filled ? '#' : '.';
  }
  EXPECT_EQ(cells, expected);
}

TEST_F(RepairProgramTest, AFairPictureIsLeftAloneAndLineAsksForMore) {
  // The plus is already fair, and so is guess, by the comment below. Neither may gain an output
  // file.
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  // Unique, but not by line logic alone.
  Write("guess.bmp", Picture({"#..#.", ".##..", ".....", "#####", "#.#.#"}));
  ProgramRun run = Run({"--repair", "plus.bmp", "guess.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_NE(run.StandardOutput.find("plus.bmp: repair: already fair, nothing changed\n"), std::string::npos);
  EXPECT_NE(run.StandardOutput.find("guess.bmp: repair: already fair, nothing changed\n"), std::string::npos);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"guess.bmp", "plus.bmp"}));

  // The same picture that plain --repair leaves alone still gets repaired once --line asks for
  // line logic alone.
  run = Run({"--repair", "--line", "guess.bmp"});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find("guess-fair.bmp: 5x5: unique, solved by line logic alone\n"), std::string::npos)
      << run.StandardOutput;
}

TEST_F(RepairProgramTest, AnUnreadablePictureOrAnUnwritableOutputIsReportedAndTheBatchGoesOn) {
  // The "BM" start is followed by bytes that are not a picture, so reading it must fail.
  Write("broken.bmp", "BM not a picture");
  Write("cat.bmp", Picture(Scattered));
  Write("dog.bmp", Picture(Scattered));
  // An earlier result that cannot be replaced: a folder has its name.
  std::filesystem::create_directory(Folder / "cat-fair.bmp");
  const ProgramRun run = Run({"--repair", "broken.bmp", "cat.bmp", "dog.bmp"});
  // Status 2 is expected even though dog.bmp is repaired. Any unreadable input or unwritable
  // output decides the status for the whole batch.
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_NE(run.StandardError.find("velmora-check: broken.bmp: not a BMP picture velmora can read\n"),
            std::string::npos)
      << run.StandardError;
  EXPECT_NE(run.StandardError.find("velmora-check: cannot write cat-fair.bmp: "), std::string::npos)
      << run.StandardError;
  // The last picture is still repaired, and nothing partial is left behind.
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"broken.bmp", "cat-fair.bmp", "cat.bmp",
                                                               "dog-fair-changes.bmp", "dog-fair.bmp", "dog.bmp"}));
  // The directory blocking cat's output must survive. Only cat-fair.bmp of cat's files is listed,
  // so no cat-fair-changes.bmp is written either.
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "cat-fair.bmp"));
}

TEST_F(RepairProgramTest, AnEarlierFairPictureIsReplaced) {
  Write("cat.bmp", Picture(Scattered));
  // Any file already at the fair name is replaced, even one that is not a picture.
  Write("cat-fair.bmp", "an earlier result");
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  // A width of 5 proves that a real picture replaced the text file.
  EXPECT_EQ(LoadPixels(Folder / "cat-fair.bmp").Width, 5);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat-fair-changes.bmp", "cat-fair.bmp", "cat.bmp"}));
}

TEST_F(RepairProgramTest, NoFairPictureInTimeWritesNothing) {
  // A large sparse picture with cells that go either way everywhere.
  std::vector<std::string> rows(120, std::string(120, '.'));
  // Puts one '#' in each row at column (y*37) % 120, for example 0, 37, 74, 111, 28. Since 37 and
  // 120 share no factor, each column also gets exactly one, so every clue is a single 1.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y][(y * 37) % 120] = '#';
  Write("noise.bmp", Picture(rows));
  // A limit of a thousandth of a second is far too short to repair this picture, so the time limit
  // is what ends the search.
  const ProgramRun run = Run({"--repair", "--time-limit", "0.001", "noise.bmp"});
  // Status 1 here marks a repair that found nothing, which is separate from the status 2 for bad
  // input.
  EXPECT_EQ(run.ExitStatus, 1) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find(
                "noise.bmp: repair: no fair picture found within the time limit of 0.001 s; nothing written\n"),
            std::string::npos)
      << run.StandardOutput;
  EXPECT_EQ(ListFolder(Folder.Path), std::vector<std::string>{"noise.bmp"});
}

TEST_F(RepairProgramTest, TheGridOfCellsThatGoEitherWayOnlyWhenAskedFor) {
  Write("cat.bmp", Picture(Scattered));
  // Grid tells whether the output must contain the grid of cells that can go either way. That is
  // expected for a plain check and for --either-time, but not for --repair alone or with --line.
  const struct {
    std::vector<std::string> Arguments;
    bool Grid;
  } cases[] = {
      {{"--repair", "cat.bmp"}, false},
      {{"--repair", "--line", "cat.bmp"}, false},
      {{"--repair", "--either-time", "1", "cat.bmp"}, true},
      {{"cat.bmp"}, true},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.Arguments);
    EXPECT_NE(run.StandardOutput.find("cat.bmp: 5x5: NOT unique"), std::string::npos) << run.StandardOutput;
    EXPECT_EQ(run.StandardOutput.find("? either way") != std::string::npos, c.Grid) << c.Arguments.front() << "\n"
                                                                                    << run.StandardOutput;
    // Each case may write fair files. Removing them lets the next case start from the same folder,
    // and removing a file that does not exist is not an error here.
    std::filesystem::remove(Folder / "cat-fair.bmp");
    std::filesystem::remove(Folder / "cat-fair-changes.bmp");
  }
}

TEST_F(RepairProgramTest, LineWithoutRepairIsABadCommandLine) {
  Write("cat.bmp", Picture(Scattered));
  // --line given without --repair is a command-line error, reported with status 2.
  const ProgramRun run = Run({"--line", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_NE(run.StandardError.find("--line works with --repair"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(RepairProgramTest, AFairNameThatLeadsToThePictureNeverReplacesIt) {
  const std::string original = Picture(Scattered);
  Write("cat.bmp", original);
  // The relative target is resolved from the link's own folder, so cat-fair.bmp leads to cat.bmp.
  std::filesystem::create_symlink("cat.bmp", Folder / "cat-fair.bmp");
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2) << run.StandardOutput << run.StandardError;
  EXPECT_NE(run.StandardError.find("cannot write cat-fair.bmp: it is the picture itself"), std::string::npos)
      << run.StandardError;
  EXPECT_EQ(ReadFileBytes(Folder / "cat.bmp"), original);
  // Both the link and the picture it leads to stay as they were, and nothing else is written.
  EXPECT_TRUE(std::filesystem::is_symlink(Folder / "cat-fair.bmp"));
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat-fair.bmp", "cat.bmp"}));
}

}  // namespace

namespace {

// A picture of Scattered's shape in a colour table: `dark` for its filled
// cells, `light` for its empty ones (indexes into `palette`).
std::string PalettedScattered(uint16_t bitCount, const std::vector<uint32_t>& palette, uint32_t dark, uint32_t light,
                              uint32_t compression = 0) {
  // Every cell of Scattered becomes one palette index: `dark` for '#' and 'g', `light` for all
  // others.
  std::vector<std::vector<uint32_t>> rows;
  for (const std::string& row : Scattered) {
    rows.emplace_back();
    for (const char c : row) rows.back().push_back(c == '#' || c == 'g' ? dark : light);
  }
  BmpDescription description = PictureFromRows(bitCount, rows, palette);
  if (compression == 1) {  // RLE8: each row as runs of one pixel, bottom row first
    description.Compression = 1;
    description.PixelData.clear();
    // BMP RLE8 stores rows bottom first. Each pixel is coded as a run of count 1, the pair 0,0
    // ends a row, and the final 0,1 ends the picture.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      for (const uint32_t index : *row) {
        description.PixelData.push_back(1);
        description.PixelData.push_back(static_cast<uint8_t>(index));
      }
      description.PixelData.insert(description.PixelData.end(), {0, 0});
    }
    description.PixelData.insert(description.PixelData.end(), {0, 1});
  }
  return MakeBmpString(description);
}

// A fixed filler table in which entry i is i times one multiplier kept to 24 bits. Tests overwrite
// the entries they use as the dark and light colours.
std::vector<uint32_t> ColourTable(std::size_t size) {
  std::vector<uint32_t> table;
  for (std::size_t i = 0; i < size; ++i) table.push_back(static_cast<uint32_t>((i * 0x3F1D5B) & 0xFFFFFF));
  return table;
}

TEST_F(RepairProgramTest, PalettedPicturesComeBackAtTheirDepthWithTheirColourTable) {
  struct Case {
    const char* What;
    uint16_t BitCount;
    std::vector<uint32_t> Palette;
    uint32_t Dark, Light, Compression;
  };
  std::vector<uint32_t> table16 = ColourTable(16);
  table16[3] = 0x203080;   // dark blue
  table16[11] = 0xF0E0B0;  // cream
  std::vector<uint32_t> table256 = ColourTable(256);
  table256[200] = 0x502010;
  table256[17] = 0xE0F0F0;
  // The fields are description, bit depth, palette, dark index, light index and compression. In
  // the 1-bit case index 0 is white and index 1 is black, so dark is 1.
  const std::vector<Case> cases = {
      {"1 bit", 1, {0xFFFFFF, 0x000000}, 1, 0, 0},
      {"4 bits", 4, table16, 3, 11, 0},
      {"8 bits", 8, table256, 200, 17, 0},
      {"8 bits, RLE8", 8, table256, 200, 17, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string original = PalettedScattered(c.BitCount, c.Palette, c.Dark, c.Light, c.Compression);
    Write("cat.bmp", original);
    const ProgramRun run = Run({"--repair", "cat.bmp"});
    ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
    // The fair picture must keep the original's bit depth and its exact colour table, including
    // the filler entries.
    const BmpFormat format = FormatOfFile(ReadFileBytes(Folder / "cat-fair.bmp"));
    EXPECT_EQ(format.BitCount, c.BitCount);
    EXPECT_EQ(format.Palette, c.Palette);
    // Unchanged pixels as they were, changed ones in the colours around
    // them: the table's dark and light entries here.
    const auto changes = ChangesNamed(run.StandardOutput);
    ASSERT_FALSE(changes.empty()) << run.StandardOutput;
    const PixelGrid before = LoadPixels(Folder / "cat.bmp");
    const PixelGrid after = LoadPixels(Folder / "cat-fair.bmp");
    // Pixels come back through LoadPixels as colours, so palette indexes never enter the
    // comparison.
    EXPECT_EQ(after.Values, PaintedAsListed(before, changes));
    EXPECT_EQ(CellText(after), CellTextChanged(before, changes));
    EXPECT_EQ(ReadFileBytes(Folder / "cat.bmp"), original);
  }
}

TEST_F(RepairProgramTest, ChangedCellsTakeThePicturesColoursAndNothingElseChanges) {
  // Scattered in dark red on cream, and a 16-bit copy, which comes back
  // with 24 bits.
  std::vector<uint32_t> pixels;
  std::vector<std::vector<uint32_t>> rows16;
  for (const std::string& row : Scattered) {
    rows16.emplace_back();
    for (const char c : row) {
      const bool dark = c == '#' || c == 'g';
      pixels.push_back(dark ? 0x802020 : 0xF0F0C0);
      // With 5 bits per channel in red-green-blue order, 0x4084 and 0x7BD8 are the 16-bit
      // counterparts of the two 24-bit colours above.
      rows16.back().push_back(dark ? 0x4084u : 0x7BD8u);  // 5-5-5: the same colours, as near as they go
    }
  }
  Write("red.bmp", SimpleBmp24(5, 5, pixels));
  Write("red16.bmp", MakeBmpString(PictureFromRows(16, rows16)));
  // The loop variable is a std::string copy made from each literal, so `name + ".bmp"` can be used
  // below.
  for (const std::string name : {"red", "red16"}) {
    SCOPED_TRACE(name);
    // Both the 24-bit and the 16-bit picture must come back at 24 bits, as checked below.
    const ProgramRun run = Run({"--repair", name + ".bmp"});
    ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
    const auto changes = ChangesNamed(run.StandardOutput);
    ASSERT_FALSE(changes.empty()) << run.StandardOutput;
    const PixelGrid before = LoadPixels(Folder / (name + ".bmp"));
    const PixelGrid after = LoadPixels(Folder / (name + "-fair.bmp"));
    EXPECT_EQ(FormatOfFile(ReadFileBytes(Folder / (name + "-fair.bmp"))).BitCount, 24);
    ASSERT_EQ(after.Values.size(), before.Values.size());
    for (std::size_t i = 0; i < after.Values.size(); ++i) {
      // One dark colour and one light one, before and after.
      EXPECT_EQ(after.Values[i], IsFilledPixel(after.Values[i]) ? before.Values[1 * 5 + 1] : before.Values[1]) << i;
    }
    // The cells differ from the original's exactly at the changes listed.
    EXPECT_EQ(CellText(after), CellTextChanged(before, changes));
  }
}

TEST_F(RepairProgramTest, TheImageOfTheChangesMarksThemInBlocksOfPixels) {
  Write("cat.bmp", Picture(Scattered));
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  const auto changes = ChangesNamed(run.StandardOutput);
  ASSERT_FALSE(changes.empty());
  const PixelGrid image = LoadPixels(Folder / "cat-fair-changes.bmp");
  ASSERT_EQ(image.Width, 5 * 16);  // 16 pixels a cell, the most
  ASSERT_EQ(image.Height, 5 * 16);
  EXPECT_EQ(FormatOfFile(ReadFileBytes(Folder / "cat-fair-changes.bmp")).BitCount, 24);
  std::map<std::pair<int, int>, bool> changed;
  // Maps the 0-based cell of each change to whether it became filled. Cells that are absent from
  // the map are unchanged.
  for (const auto& [row, column, filled] : changes) changed[{row - 1, column - 1}] = filled;
  const PixelGrid fair = LoadPixels(Folder / "cat-fair.bmp");
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t pixel = image.Values[static_cast<std::size_t>(y * image.Width + x)];
      // Integer division maps a pixel to its cell. For example, x=37 and y=5 fall in column 2, row
      // 0 of the 16-pixel blocks.
      const auto found = changed.find({y / 16, x / 16});
      if (found != changed.end()) {
        // A whole block is painted one colour, chosen by whether the change is to filled or to
        // empty.
        ASSERT_EQ(pixel, found->second ? 0x006EFFu : 0x00BE5Au) << x << "," << y;
      } else {
        // Faded: every channel half way to white.
        const uint32_t original = fair.Values[static_cast<std::size_t>(y / 16 * 5 + x / 16)];
        for (int shift = 0; shift <= 16; shift += 8) {
          // The shifts 0, 8 and 16 cover all three channels. Each channel becomes (c + 255) / 2
          // rounded down, so black gives 127 and white stays 255.
          ASSERT_EQ((pixel >> shift) & 0xFF, (((original >> shift) & 0xFF) + 255) / 2) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(RepairProgramTest, OutputNamesTheFairPictureForOnePictureOnly) {
  const std::string original = Picture(Scattered);
  Write("cat.bmp", original);
  Write("dog.bmp", original);
  std::filesystem::create_directory(Folder / "fixed");
  ProgramRun run = Run({"--repair", "--output", "fixed/puzzle.bmp", "cat.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  // The verdict line names the path given to --output as written, not a name made from cat.bmp.
  EXPECT_NE(run.StandardOutput.find("\nfixed/puzzle.bmp: 5x5: unique"), std::string::npos) << run.StandardOutput;
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat.bmp", "dog.bmp", "fixed"}));
  // The changes image takes its name from the --output name, with "-changes" before ".bmp".
  EXPECT_EQ(ListFolder(Folder / "fixed"), (std::vector<std::string>{"puzzle-changes.bmp", "puzzle.bmp"}));
  EXPECT_EQ(LoadPixels(Folder / "fixed/puzzle.bmp").Width, 5);

  // Two pictures cannot share one name.
  run = Run({"--repair", "--output", "both.bmp", "cat.bmp", "dog.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  // This error comes before any check runs, so nothing is printed to standard output at all.
  EXPECT_EQ(run.StandardOutput, "");
  EXPECT_EQ(run.StandardError,
            "velmora-check: --output names one fair picture: give one picture with it, not 2\n"
            "velmora-check: try velmora-check --help\n");

  // Never the picture itself, by its name or another.
  for (const std::string output : {"cat.bmp", "./cat.bmp"}) {
    run = Run({"--repair", "--output", output, "cat.bmp"});
    EXPECT_EQ(run.ExitStatus, 2) << output;
    EXPECT_NE(run.StandardError.find("velmora-check: cannot write " + output + ": it is the picture itself\n"),
              std::string::npos)
        << run.StandardError;
    EXPECT_EQ(ReadFileBytes(Folder / "cat.bmp"), original);
  }
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat.bmp", "dog.bmp", "fixed"}));
}

TEST_F(RepairProgramTest, MaxChangesCapsTheRepair) {
  Write("cat.bmp", Picture(Scattered));
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  // Zero allowed changes makes repairing cat.bmp impossible. plus.bmp is still reported as fair in
  // the same run.
  ProgramRun run = Run({"--repair", "--max-changes", "0", "cat.bmp", "plus.bmp"});
  EXPECT_EQ(run.ExitStatus, 1) << run.StandardOutput << run.StandardError;
  EXPECT_NE(run.StandardOutput.find("cat.bmp: repair: no fair picture found with at most 0 changed cells; nothing "
                                    "written\n"),
            std::string::npos)
      << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find("plus.bmp: repair: already fair, nothing changed\n"), std::string::npos);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat.bmp", "plus.bmp"}));

  // Enough changes allowed: repaired as ever.
  run = Run({"--repair", "--max-changes=3", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  EXPECT_LE(ChangesNamed(run.StandardOutput).size(), 3u);
}

TEST_F(RepairProgramTest, KeepNeverChangesTheMaskedCells) {
  Write("cat.bmp", Picture(Scattered));
  // Every cell kept: nothing can change.
  Write("all.bmp", Picture(std::vector<std::string>(5, "#####")));
  ProgramRun run = Run({"--repair", "--keep", "all.bmp", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 1) << run.StandardOutput << run.StandardError;
  EXPECT_NE(run.StandardOutput.find("cat.bmp: repair: no fair picture found that keeps the cells of the mask; nothing "
                                    "written\n"),
            std::string::npos)
      << run.StandardOutput;
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"all.bmp", "cat.bmp"}));

  // The left half kept: a repair, if there is one, changes none of it.
  Write("left.bmp", Picture(std::vector<std::string>(5, "##...")));
  run = Run({"--repair", "--keep", "left.bmp", "cat.bmp"});
  EXPECT_NE(run.StandardOutput.find("cat.bmp: repair: "), std::string::npos) << run.StandardOutput;
  // Columns are 1-based, so a change in a kept cell would show as column 1 or 2.
  for (const auto& [row, column, filled] : ChangesNamed(run.StandardOutput)) EXPECT_GT(column, 2) << row;
  if (run.ExitStatus == 0) {
    EXPECT_TRUE(std::filesystem::exists(Folder / "cat-fair.bmp"));
  } else {
    EXPECT_EQ(run.ExitStatus, 1) << run.StandardOutput << run.StandardError;
    EXPECT_FALSE(std::filesystem::exists(Folder / "cat-fair.bmp"));
  }
}

TEST_F(RepairProgramTest, AMaskOfAnotherSizeOrNoPictureIsBadInputAndNothingIsWritten) {
  Write("cat.bmp", Picture(Scattered));
  Write("small.bmp", Picture({"#..", "...", "..."}));
  Write("broken.bmp", "BM not a picture");
  ProgramRun run = Run({"--repair", "--keep", "small.bmp", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  // A mask whose size differs from the picture is reported with both sizes, and the output is
  // exactly this one line.
  EXPECT_EQ(run.StandardError, "velmora-check: small.bmp: the mask is 3x3, but cat.bmp is 5x5; nothing written\n");
  // No ": repair:" line may be printed once the mask is refused.
  EXPECT_EQ(run.StandardOutput.find(": repair:"), std::string::npos) << run.StandardOutput;
  run = Run({"--repair", "--keep", "broken.bmp", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, "velmora-check: broken.bmp: not a BMP picture velmora can read\n");
  run = Run({"--repair", "--keep", "missing.bmp", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  // The operating system's reason for the failure is appended after "cannot open:".
  EXPECT_EQ(run.StandardError, "velmora-check: missing.bmp: cannot open: No such file or directory\n");
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"broken.bmp", "cat.bmp", "small.bmp"}));
}

TEST_F(RepairProgramTest, TheResultLineSaysHowHardTheRepairedPuzzleIsAndListsEachChange) {
  Write("cat.bmp", Picture(Scattered));
  const ProgramRun run = Run({"--repair", "--line", "cat.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  // The change lines must sit directly between the summary line and the verdict on the fair
  // picture. "cells?" accepts "1 cell" as well as "2 cells".
  const std::regex result(
      "\ncat\\.bmp: repair: changed (\\d+) cells?; now solved by line logic alone\n((  row \\d+, column \\d+: to "
      "(filled|empty)\n)+)cat-fair\\.bmp: 5x5: unique, solved by line logic alone\n");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(run.StandardOutput, match, result)) << run.StandardOutput;
  // The number in the summary must equal the number of change lines listed.
  EXPECT_EQ(static_cast<std::size_t>(std::stoi(match[1])), ChangesNamed(run.StandardOutput).size());
}

}  // namespace

namespace {

// velmora's page of the picture `name` in `folder`, made by a copy of
// velmora in a folder of its own (no settings file: default colours).
std::string PageOf(const TempDir& folder, const std::string& name) {
  // The copy of velmora is made only once per folder, and later calls reuse it.
  if (!std::filesystem::exists(folder / "bin/velmora")) {
    std::filesystem::create_directory(folder / "bin");
    std::filesystem::copy_file(ProgramPath(), folder / "bin/velmora");
    chmod((folder / "bin/velmora").c_str(), 0755);
  }
  ProgramLaunch launch;
  launch.Program = folder / "bin/velmora";
  launch.Arguments = {folder / name};
  launch.WorkingDirectory = folder.Path;
  const ProgramRun velmora = RunProgram(launch);
  EXPECT_EQ(velmora.ExitStatus, 0) << velmora.StandardError;
  // velmora writes its page next to the picture. The last four characters (".bmp") are replaced
  // with ".html", so `name` must end in a four-character extension.
  return ReadFileBytes(folder / (name.substr(0, name.size() - 4) + ".html"));
}

TEST_F(RepairProgramTest, ThePageOfTheFairPictureDiffersOnlyInTheChangedCellsAndTheirClues) {
  std::vector<uint32_t> table = ColourTable(256);
  table[40] = 0x204080;  // dark blue
  table[90] = 0xF8F0D8;  // paper
  Write("cat.bmp", PalettedScattered(8, table, 40, 90));
  const ProgramRun run = Run({"--repair", "--line", "cat.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  const auto changes = ChangesNamed(run.StandardOutput);
  ASSERT_FALSE(changes.empty());
  // Holds the 0-based rows, columns and reading-order cells touched by any change. Cell indexes
  // are row*5 + column.
  std::set<int> rows, columns, cells;
  for (const auto& [row, column, filled] : changes) {
    rows.insert(row - 1);
    columns.insert(column - 1);
    cells.insert((row - 1) * 5 + (column - 1));
  }

  const std::vector<std::string> before = PageLines(PageOf(Folder, "cat.bmp"));
  const std::vector<std::string> after = PageLines(PageOf(Folder, "cat-fair.bmp"));
  // The two pages must have the same number of lines, so they can be compared line by line at each
  // index.
  ASSERT_EQ(after.size(), before.size());
  // The clues of the columns and rows come twice (the puzzle, then the
  // solution), the solution's cells once. Lines of the clues of a changed
  // row or column may differ, of the changed cells must, and no other.
  std::vector<std::size_t> columnClueLines, rowClueLines;
  int cell = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const std::string& line = before[i];
    bool mayDiffer = false;
    // Lines are sorted into column clue lines, row clue lines and solution cell lines by their
    // start. All other lines must match exactly.
    if (line.rfind("<TD valign=\"bottom\"", 0) == 0) {
      columnClueLines.push_back(i);
      // Column clue lines appear twice, once for the puzzle and once for the solution, so (n-1) %
      // 5 gives the column. For example, the 7th such line is column 1.
      mayDiffer = columns.count(static_cast<int>((columnClueLines.size() - 1) % 5)) != 0;
    } else if (line.rfind("<TR height=\"14\"><TD align=\"right\">", 0) == 0) {
      rowClueLines.push_back(i);
      mayDiffer = rows.count(static_cast<int>((rowClueLines.size() - 1) % 5)) != 0;
    } else if (line.rfind("<TD bgcolor=", 0) == 0) {
      // A solution cell's line must differ exactly when its cell was changed.
      EXPECT_EQ(after[i] != line, cells.count(cell) != 0) << "cell " << cell;
      ++cell;
      // Skips the shared check below, since cell lines were already checked above.
      continue;
    }
    if (!mayDiffer) {
      EXPECT_EQ(after[i], line) << "line " << i + 1;
    }
  }
  // There are 5 columns and 5 rows, each with clue lines printed twice, so 10 of each.
  ASSERT_EQ(columnClueLines.size(), 10u);
  ASSERT_EQ(rowClueLines.size(), 10u);
  EXPECT_EQ(cell, 25);
  // A row or column with one change has another clue.
  for (const auto& change : changes) {
    const int row = std::get<0>(change);
    const int column = std::get<1>(change);
    // A row with two changes, one to filled and one to empty, can keep its clue. Only a row or
    // column holding exactly one change must show a new clue.
    const auto inRow = std::count_if(changes.begin(), changes.end(), [&](auto& c) { return std::get<0>(c) == row; });
    const auto inColumn =
        std::count_if(changes.begin(), changes.end(), [&](auto& c) { return std::get<1>(c) == column; });
    if (inRow == 1) {
      // rowClueLines[row-1] is the puzzle's copy of that row's clue line, the first of its two
      // copies.
      EXPECT_NE(after[rowClueLines[static_cast<std::size_t>(row - 1)]],
                before[rowClueLines[static_cast<std::size_t>(row - 1)]]);
    }
    if (inColumn == 1) {
      const std::size_t at = columnClueLines[static_cast<std::size_t>(column - 1)];
      EXPECT_NE(after[at], before[at]);
    }
  }
}

}  // namespace
