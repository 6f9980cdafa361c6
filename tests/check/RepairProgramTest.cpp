// velmora-check --repair run as a process: the fair picture written beside
// the original, what it prints, velmora's page of the repaired picture, and
// the failures a user can cause.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "puzzle/ThresholdCells.h"
#include "support/MakeBmp.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

// A picture from rows of text: '#' black, 'g' a dark green (filled), 'y' a
// light yellow (empty), anything else white.
std::string Picture(const std::vector<std::string>& rows) {
  std::vector<uint32_t> pixels;
  for (const std::string& row : rows) {
    for (const char c : row) {
      pixels.push_back(c == '#' ? 0x000000 : c == 'g' ? 0x206020 : c == 'y' ? 0xF0F080 : 0xFFFFFF);
    }
  }
  return SimpleBmp24(static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()), pixels);
}

// Four cells that pair up with their rows and columns any way, in colour.
const std::vector<std::string> Scattered = {"g....", ".#...", "..y..", "...#.", "....#"};

PixelGrid LoadPixels(const std::string& path) {
  PixelGrid pixels;
  EXPECT_TRUE(LoadBitmapGrid(WideFromUtf8(path), pixels)) << path;
  return pixels;
}

class RepairProgramTest : public testing::Test {
 protected:
  ProgramRun Run(std::vector<std::string> arguments) {
    ProgramLaunch launch;
    launch.Program = VELMORA_CHECK_PROGRAM;
    launch.Arguments = std::move(arguments);
    launch.WorkingDirectory = Folder.Path;
    ProgramRun run = RunProgram(launch);
    EXPECT_EQ(run.Signal, 0) << run.StandardError;
    return run;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(Folder / name, bytes);
    return name;
  }

  TempDir Folder;
};

// The changed cells the repair line names, as (row, column, filled).
std::vector<std::tuple<int, int, bool>> ChangesNamed(const std::string& output) {
  std::vector<std::tuple<int, int, bool>> changes;
  const std::size_t start = output.find(": repair: changed ");
  if (start == std::string::npos) return changes;
  const std::string line = output.substr(start, output.find('\n', start) - start);
  const std::regex change("row (\\d+), column (\\d+) to (filled|empty)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), change); it != std::sregex_iterator(); ++it) {
    changes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]), (*it)[3] == "filled");
  }
  return changes;
}

TEST_F(RepairProgramTest, WritesAFairPictureBesideTheOriginalKeepingEveryUnchangedPixel) {
  const std::string original = Picture(Scattered);
  Write("cat.bmp", original);
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  EXPECT_EQ(run.StandardError, "");
  EXPECT_EQ(ReadFileBytes(Folder / "cat.bmp"), original);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat-fair.bmp", "cat.bmp"}));

  // The check's own lines, then the repair, the new verdict and the grid.
  EXPECT_NE(run.StandardOutput.find("cat.bmp: 5x5: NOT unique"), std::string::npos) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find("\ncat-fair.bmp: 5x5: unique"), std::string::npos) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find("  (# filled, . empty, * changed to filled, o changed to empty)\n"),
            std::string::npos);
  const auto changes = ChangesNamed(run.StandardOutput);
  ASSERT_FALSE(changes.empty()) << run.StandardOutput;
  EXPECT_LE(changes.size(), 3u);

  // Every pixel as it was, but the changed cells: black or white.
  const PixelGrid before = LoadPixels(Folder / "cat.bmp");
  const PixelGrid after = LoadPixels(Folder / "cat-fair.bmp");
  ASSERT_EQ(after.Values.size(), before.Values.size());
  std::vector<uint32_t> expected = before.Values;
  for (const auto& [row, column, filled] : changes) {
    expected[static_cast<std::size_t>((row - 1) * 5 + (column - 1))] = filled ? 0x000000 : 0xFFFFFF;
  }
  EXPECT_EQ(after.Values, expected);
  // The file itself, byte for byte as the tests' own BMP writer makes it.
  EXPECT_EQ(ReadFileBytes(Folder / "cat-fair.bmp"), SimpleBmp24(5, 5, expected));

  // velmora-check confirms it.
  const ProgramRun check = Run({"cat-fair.bmp"});
  EXPECT_EQ(check.ExitStatus, 0) << check.StandardOutput;
}

TEST_F(RepairProgramTest, VelmorasPageOfTheRepairedPictureCarriesExactlyTheChangedCells) {
  Write("cat.bmp", Picture(Scattered));
  const ProgramRun run = Run({"--repair", "--line", "cat.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.StandardOutput << run.StandardError;
  EXPECT_NE(run.StandardOutput.find("cat-fair.bmp: 5x5: unique, solved by line logic alone\n"), std::string::npos);

  // velmora from a folder of its own (no settings file: default colours).
  std::filesystem::create_directory(Folder / "bin");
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
  const std::regex cell("bgcolor=\"#(000000|FFFFFF)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), cell); it != std::sregex_iterator(); ++it) {
    cells += (*it)[1] == "000000" ? '#' : '.';
  }
  std::string expected;
  for (const std::string& row : Scattered) {
    for (const char c : row) expected += c == '#' || c == 'g' ? '#' : '.';
  }
  for (const auto& [row, column, filled] : ChangesNamed(run.StandardOutput)) {
    char& place = expected[static_cast<std::size_t>((row - 1) * 5 + (column - 1))];
    EXPECT_NE(place, filled ? '#' : '.') << "a change must change the cell";
    place = filled ? '#' : '.';
  }
  EXPECT_EQ(cells, expected);
}

TEST_F(RepairProgramTest, AFairPictureIsLeftAloneAndLineAsksForMore) {
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  // Unique, but not by line logic alone.
  Write("guess.bmp", Picture({"#..#.", ".##..", ".....", "#####", "#.#.#"}));
  ProgramRun run = Run({"--repair", "plus.bmp", "guess.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_NE(run.StandardOutput.find("plus.bmp: repair: already fair, nothing changed\n"), std::string::npos);
  EXPECT_NE(run.StandardOutput.find("guess.bmp: repair: already fair, nothing changed\n"), std::string::npos);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"guess.bmp", "plus.bmp"}));

  run = Run({"--repair", "--line", "guess.bmp"});
  EXPECT_EQ(run.ExitStatus, 0) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find("guess-fair.bmp: 5x5: unique, solved by line logic alone\n"), std::string::npos)
      << run.StandardOutput;
}

TEST_F(RepairProgramTest, AnUnreadablePictureOrAnUnwritableOutputIsReportedAndTheBatchGoesOn) {
  Write("broken.bmp", "BM not a picture");
  Write("cat.bmp", Picture(Scattered));
  Write("dog.bmp", Picture(Scattered));
  // An earlier result that cannot be replaced: a folder has its name.
  std::filesystem::create_directory(Folder / "cat-fair.bmp");
  const ProgramRun run = Run({"--repair", "broken.bmp", "cat.bmp", "dog.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_NE(run.StandardError.find("velmora-check: broken.bmp: not a BMP picture velmora can read\n"),
            std::string::npos)
      << run.StandardError;
  EXPECT_NE(run.StandardError.find("velmora-check: cannot write cat-fair.bmp: "), std::string::npos)
      << run.StandardError;
  // The last picture is still repaired, and nothing partial is left behind.
  EXPECT_EQ(ListFolder(Folder.Path),
            (std::vector<std::string>{"broken.bmp", "cat-fair.bmp", "cat.bmp", "dog-fair.bmp", "dog.bmp"}));
  EXPECT_TRUE(std::filesystem::is_directory(Folder / "cat-fair.bmp"));
}

TEST_F(RepairProgramTest, AnEarlierFairPictureIsReplaced) {
  Write("cat.bmp", Picture(Scattered));
  Write("cat-fair.bmp", "an earlier result");
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(LoadPixels(Folder / "cat-fair.bmp").Width, 5);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat-fair.bmp", "cat.bmp"}));
}

TEST_F(RepairProgramTest, NoFairPictureInTimeWritesNothing) {
  // A large sparse picture with cells that go either way everywhere.
  std::vector<std::string> rows(120, std::string(120, '.'));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y][(y * 37) % 120] = '#';
  Write("noise.bmp", Picture(rows));
  const ProgramRun run = Run({"--repair", "--time-limit", "0.001", "noise.bmp"});
  EXPECT_EQ(run.ExitStatus, 1) << run.StandardOutput;
  EXPECT_NE(run.StandardOutput.find(
                "noise.bmp: repair: no fair picture found within the time limit of 0.001 s; nothing written\n"),
            std::string::npos)
      << run.StandardOutput;
  EXPECT_EQ(ListFolder(Folder.Path), std::vector<std::string>{"noise.bmp"});
}

TEST_F(RepairProgramTest, LineWithoutRepairIsABadCommandLine) {
  Write("cat.bmp", Picture(Scattered));
  const ProgramRun run = Run({"--line", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_NE(run.StandardError.find("--line works with --repair"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(RepairProgramTest, AFairNameThatLeadsToThePictureNeverReplacesIt) {
  const std::string original = Picture(Scattered);
  Write("cat.bmp", original);
  std::filesystem::create_symlink("cat.bmp", Folder / "cat-fair.bmp");
  const ProgramRun run = Run({"--repair", "cat.bmp"});
  EXPECT_EQ(run.ExitStatus, 2) << run.StandardOutput << run.StandardError;
  EXPECT_NE(run.StandardError.find("cannot write cat-fair.bmp: it is the picture itself"), std::string::npos)
      << run.StandardError;
  EXPECT_EQ(ReadFileBytes(Folder / "cat.bmp"), original);
  EXPECT_TRUE(std::filesystem::is_symlink(Folder / "cat-fair.bmp"));
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"cat-fair.bmp", "cat.bmp"}));
}

}  // namespace
