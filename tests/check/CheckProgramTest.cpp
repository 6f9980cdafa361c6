// velmora-check run as a process: its lines, exit statuses, the .non file,
// --help and unreadable pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/MakeBmp.h"
#include "support/Rng.h"
#include "support/RunProgram.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/TmpfsMount.h"

namespace {

// A picture from rows of text: '#' a black pixel (a filled cell), anything
// else a white one.
std::string Picture(const std::vector<std::string>& rows) {
  const auto width = static_cast<int32_t>(rows.front().size());
  const auto height = static_cast<int32_t>(rows.size());
  std::vector<uint32_t> pixels;
  for (const std::string& row : rows) {
    for (const char c : row) pixels.push_back(c == '#' ? 0x000000 : 0xFFFFFF);
  }
  return SimpleBmp24(width, height, pixels);
}

class CheckProgramTest : public testing::Test {
 protected:
  ProgramRun Run(std::vector<std::string> arguments, unsigned long long addressSpaceBytes = 0) {
    ProgramLaunch launch;
    launch.Program = VELMORA_CHECK_PROGRAM;
    launch.Arguments = std::move(arguments);
    launch.WorkingDirectory = Folder.Path;
    launch.AddressSpaceBytes = addressSpaceBytes;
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

TEST_F(CheckProgramTest, AUniquePictureSolvedByLineLogic) {
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  const ProgramRun run = Run({"plus.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.StandardOutput, "plus.bmp: 5x5: unique, solved by line logic alone\n");
  EXPECT_EQ(run.StandardError, "");
}

TEST_F(CheckProgramTest, APictureThatIsNotUniqueShowsWhereItGoesEitherWay) {
  // One filled cell in each of four rows and four columns: any pairing of
  // those rows with those columns fits the clues.
  Write("scattered.bmp", Picture({"#....", ".#...", ".....", "...#.", "....#"}));
  const ProgramRun run = Run({"scattered.bmp"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardError, "");
  const std::string verdict = "scattered.bmp: 5x5: NOT unique; two solutions first differ at row ";
  ASSERT_EQ(run.StandardOutput.compare(0, verdict.size(), verdict), 0) << run.StandardOutput;
  int row = 0, column = 0;
  ASSERT_EQ(std::sscanf(run.StandardOutput.c_str() + verdict.size(), "%d, column %d", &row, &column), 2);
  const std::string grid =
      "  16 cells can go either way\n"
      "  (# filled, . empty, ? either way, + not settled in time)\n"
      "  ??.??\n"
      "  ??.??\n"
      "  .....\n"
      "  ??.??\n"
      "  ??.??\n";
  const std::size_t lineEnd = run.StandardOutput.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(run.StandardOutput.substr(lineEnd + 1), grid);
  // The first difference is one of the cells that go either way.
  ASSERT_TRUE(row >= 1 && row <= 5 && column >= 1 && column <= 5) << run.StandardOutput;
  EXPECT_NE(row, 3);
  EXPECT_NE(column, 3);
}

TEST_F(CheckProgramTest, AUniquePictureThatNeedsGuessing) {
  // Line logic alone stalls on this one; trying a cell both ways shows that
  // the picture is its only solution.
  Write("guess.bmp", Picture({"#..#.", ".##..", ".....", "#####", "#.#.#"}));
  const ProgramRun run = Run({"guess.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  const std::string prefix = "guess.bmp: 5x5: unique, needs guessing 1 level deep (";
  EXPECT_EQ(run.StandardOutput.compare(0, prefix.size(), prefix), 0) << run.StandardOutput;
  EXPECT_EQ(std::count(run.StandardOutput.begin(), run.StandardOutput.end(), '\n'), 1);
}

TEST_F(CheckProgramTest, EmptyAndSmallPictures) {
  Write("empty.bmp", Picture({".......", ".......", "......."}));
  Write("dot.bmp", Picture({"#"}));
  Write("white.bmp", Picture({"."}));
  const ProgramRun run = Run({"empty.bmp", "dot.bmp", "white.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.StandardOutput,
            "empty.bmp: 7x3: unique, solved by line logic alone\n"
            "dot.bmp: 1x1: unique, solved by line logic alone\n"
            "white.bmp: 1x1: unique, solved by line logic alone\n");
}

TEST_F(CheckProgramTest, TheCellsAreVelmorasOwn) {
  // The threshold is velmora's: a sum of red, green and blue of at most 384
  // is filled. 0x808080 sums to 384 (filled), 0x808081 to 385 (empty).
  Write("grey.bmp", SimpleBmp24(3, 1, {0x808080, 0x808081, 0x808080}));
  Write("grey.non", "");
  const ProgramRun run = Run({"--non", "grey.bmp"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(ReadFileBytes(Folder / "grey.non"), "width 3\nheight 1\n\nrows\n1,1\n\ncolumns\n1\n0\n1\n");
}

TEST_F(CheckProgramTest, ExitStatusIsTheWorstOfThePictures) {
  Write("unique.bmp", Picture({"##", "#."}));
  Write("twofold.bmp", Picture({"#.", ".#"}));
  Write("broken.bmp", "BM not a picture");
  struct Case {
    std::vector<std::string> Arguments;
    int ExitStatus;
    std::size_t Lines;  // on standard output
  };
  const Case cases[] = {
      {{"unique.bmp"}, 0, 1},
      {{"unique.bmp", "unique.bmp"}, 0, 2},
      {{"twofold.bmp"}, 1, 5},
      {{"unique.bmp", "twofold.bmp"}, 1, 6},
      {{"--either-time", "0", "unique.bmp", "twofold.bmp"}, 1, 2},
      {{"broken.bmp"}, 2, 0},
      {{"broken.bmp", "unique.bmp"}, 2, 1},
      {{"twofold.bmp", "broken.bmp", "unique.bmp"}, 2, 6},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(c.Arguments);
    const std::string what = testing::PrintToString(c.Arguments);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << what;
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.StandardOutput.begin(), run.StandardOutput.end(), '\n')), c.Lines)
        << what << "\n"
        << run.StandardOutput;
  }
}

TEST_F(CheckProgramTest, AnUnreadablePictureSaysWhy) {
  Write("broken.bmp", "BM not a picture");
  Write("text.bmp", "hello");
  std::filesystem::create_directory(Folder / "folder.bmp");
  const std::pair<std::string, std::string> cases[] = {
      {"broken.bmp", "not a BMP picture velmora can read"},
      {"text.bmp", "not a BMP picture velmora can read"},
      {"missing.bmp", "cannot open: No such file or directory"},
      {"folder.bmp", "is a folder, not a file"},
  };
  for (const auto& [name, why] : cases) {
    const ProgramRun run = Run({name});
    EXPECT_EQ(run.ExitStatus, 2) << name;
    EXPECT_EQ(run.StandardOutput, "") << name;
    EXPECT_EQ(run.StandardError, "velmora-check: " + name + ": " + why + "\n") << name;
  }
}

TEST_F(CheckProgramTest, NonFilesBesideThePictures) {
  Write("p.bmp", Picture({"####", "#..#", "#..#", "#.##", "###."}));
  std::filesystem::create_directory(Folder / "sub.dir");
  Write("sub.dir/twofold", Picture({"#.", ".#"}));
  const ProgramRun run = Run({"--non", "p.bmp", "sub.dir/twofold"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(ReadFileBytes(Folder / "p.non"),
            "width 4\nheight 5\n\nrows\n4\n1,1\n1,1\n1,2\n3\n\ncolumns\n5\n1,1\n1,2\n4\n");
  EXPECT_EQ(ReadFileBytes(Folder / "sub.dir/twofold.non"), "width 2\nheight 2\n\nrows\n1\n1\n\ncolumns\n1\n1\n");
  // Without --non nothing is written.
  std::filesystem::remove(Folder / "p.non");
  EXPECT_EQ(Run({"p.bmp"}).ExitStatus, 0);
  EXPECT_FALSE(FileExists(Folder / "p.non"));
}

TEST_F(CheckProgramTest, ANonFileThatCannotBeWritten) {
  Write("p.bmp", Picture({"##", "#."}));
  std::filesystem::create_directory(Folder / "p.non");  // a folder in its place
  const ProgramRun run = Run({"--non", "p.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardOutput, "p.bmp: 2x2: unique, solved by line logic alone\n");
  EXPECT_EQ(run.StandardError.rfind("velmora-check: cannot write p.non: ", 0), 0u) << run.StandardError;
}

TEST_F(CheckProgramTest, APictureNamedLikeItsNonFileIsNeverReplaced) {
  // A .non path that leads to the picture itself, through a link.
  const std::string picture = Picture({"##", "#."});
  Write("pic.bmp", picture);
  std::filesystem::create_symlink("pic.bmp", Folder / "pic.non");
  const ProgramRun run = Run({"--non", "pic.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardOutput, "pic.bmp: 2x2: unique, solved by line logic alone\n");
  EXPECT_EQ(run.StandardError, "velmora-check: cannot write pic.non: it is the picture itself\n");
  EXPECT_EQ(ReadFileBytes(Folder / "pic.bmp"), picture);
  EXPECT_EQ(ListFolder(Folder.Path), (std::vector<std::string>{"pic.bmp", "pic.non"}));

  // A picture named pic.non is taken for a clue file: refused as one, and
  // never written over.
  Write("self.non", picture);
  const ProgramRun named = Run({"--non", "self.non"});
  EXPECT_EQ(named.ExitStatus, 2);
  EXPECT_EQ(named.StandardOutput, "");
  EXPECT_EQ(named.StandardError.rfind("velmora-check: self.non: ", 0), 0u) << named.StandardError;
  EXPECT_EQ(ReadFileBytes(Folder / "self.non"), picture);
}

TEST_F(CheckProgramTest, ANonFileOnAFullDiskLeavesTheEarlierOneWhole) {
  const TmpfsMount disk(uint64_t{256} << 10);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason;
  WriteFileBytes(disk / "p.bmp", Picture({"####", "#..#", "#..#", "#.##", "###."}));
  WriteFileBytes(disk / "p.non", "earlier clues\n");
  disk.Fill("filler");
  const ProgramRun run = Run({"--non", disk / "p.bmp"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardError, "velmora-check: cannot write " + (disk / "p.non") + ": No space left on device\n");
  EXPECT_EQ(ReadFileBytes(disk / "p.non"), "earlier clues\n");
  EXPECT_EQ(ListFolder(disk.Folder.Path), (std::vector<std::string>{"filler", "p.bmp", "p.non"}));
}

TEST_F(CheckProgramTest, HelpAndBadCommandLines) {
  const ProgramRun help = Run({"--help"});
  EXPECT_EQ(help.ExitStatus, 0);
  EXPECT_EQ(help.StandardOutput.rfind("Usage: velmora-check [--time-limit SECONDS] [--either-time SECONDS] [--non]\n"
                                      "                     [--repair [--line] [--keep MASK.bmp] [--max-changes N]\n"
                                      "                     [--output PATH]] [-j N]\n"
                                      "                     PICTURE.bmp|PUZZLE.non|PUZZLE.xml...\n",
                                      0),
            0u);
  EXPECT_NE(help.StandardOutput.find("--either-time SECONDS"), std::string::npos);
  EXPECT_NE(help.StandardOutput.find("--time-limit SECONDS"), std::string::npos);
  EXPECT_NE(help.StandardOutput.find("--non"), std::string::npos);
  EXPECT_NE(help.StandardOutput.find("--version"), std::string::npos);
  for (const char* option : {"\n  --keep MASK.bmp ", "\n  --max-changes N ", "\n  --output PATH "}) {
    EXPECT_NE(help.StandardOutput.find(option), std::string::npos) << option;
  }
  // Every exit status, each on a line of its own.
  for (const char* status : {"\n  0  every puzzle is unique", "\n  1  some puzzle is not unique",
                             "\n  2  bad input: a file that cannot be read", "clues that have no solution",
                             "a grid without a cell", "\n  3  a puzzle that could not be checked"}) {
    EXPECT_NE(help.StandardOutput.find(status), std::string::npos) << status;
  }
  EXPECT_EQ(help.StandardError, "");
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--version"}, {"--version", "a.bmp"}}) {
    const ProgramRun version = Run(arguments);
    EXPECT_EQ(version.ExitStatus, 0);
    EXPECT_EQ(version.StandardOutput, std::string("velmora-check ") + VELMORA_VERSION + "\n");
    EXPECT_EQ(version.StandardError, "");
  }
  const std::vector<std::vector<std::string>> bad = {
      {}, {"--time-limit"}, {"--time-limit", "0", "a.bmp"}, {"--time-limit", "x", "a.bmp"}, {"--frobnicate", "a.bmp"}};
  for (const auto& arguments : bad) {
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.ExitStatus, 2) << testing::PrintToString(arguments);
    EXPECT_EQ(run.StandardOutput, "");
    EXPECT_NE(run.StandardError.find("velmora-check --help"), std::string::npos);
  }
}

TEST_F(CheckProgramTest, CluesFilesAndPicturesInOneBatch) {
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  Write("twofold.non", "width 2\nheight 2\nrows\n1\n1\ncolumns\n1\n1\n");
  Write("p.xml",
        "<puzzleset><puzzle type=\"grid\">\n<clues type=\"columns\"><line><count>2</count></line>"
        "<line><count>1</count></line></clues>\n<clues type=\"rows\"><line><count>2</count></line>"
        "<line><count>1</count></line></clues></puzzle></puzzleset>\n");
  Write("CAPS.NON", "width 1\nheight 1\nrows\n0\ncolumns\n0\n");
  const ProgramRun run = Run({"--either-time", "0", "plus.bmp", "twofold.non", "p.xml", "CAPS.NON"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardError, "");
  EXPECT_EQ(run.StandardOutput,
            "plus.bmp: 5x5: unique, solved by line logic alone\n"
            "twofold.non: 2x2: NOT unique; two solutions first differ at row 1, column 1\n"
            "p.xml: 2x2: unique, solved by line logic alone\n"
            "CAPS.NON: 1x1: unique, solved by line logic alone\n");
}

TEST_F(CheckProgramTest, AMalformedClueFileNamesItsLineAndTheBatchGoesOn) {
  Write("bad.non", "width 2\nheight 2\nrows\n1\n3\ncolumns\n1\n1\n");
  Write("bad.xml", "<puzzle><clues type=\"rows\">\n<line><count>1</count></line>\n");
  Write("good.non", "width 1\nheight 1\nrows\n1\ncolumns\n1\n");
  const ProgramRun run = Run({"bad.non", "missing.non", "bad.xml", "good.non"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardOutput, "good.non: 1x1: unique, solved by line logic alone\n");
  const std::string lines[] = {
      "velmora-check: bad.non: not a puzzle: line 5: row 2: the runs \"3\" do not fit in 2 cells\n",
      "velmora-check: missing.non: cannot open: No such file or directory\n",
      "velmora-check: bad.xml: not a puzzle: line 3: a <clues> element that does not end\n",
  };
  std::size_t at = 0;
  for (const std::string& line : lines) {
    at = run.StandardError.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << run.StandardError;
  }
}

TEST_F(CheckProgramTest, NonFilesOfClueFiles) {
  Write("p.xml",
        "<puzzle><clues type=\"columns\"><line><count>1</count></line><line/></clues>"
        "<clues type=\"rows\"><line><count>1</count></line></clues></puzzle>\n");
  const std::string own = "title \"kept\"\nwidth 1\nheight 1\nrows\n1\ncolumns\n1\n";
  Write("own.non", own);
  EXPECT_EQ(Run({"--non", "p.xml", "own.non"}).ExitStatus, 0);
  EXPECT_EQ(ReadFileBytes(Folder / "p.non"), "width 2\nheight 1\n\nrows\n1\n\ncolumns\n1\n0\n");
  // A .non file is never written over itself.
  EXPECT_EQ(ReadFileBytes(Folder / "own.non"), own);

  // Nor is a clue file whose .non path leads to it.
  const std::string xml = ReadFileBytes(Folder / "p.xml");
  std::filesystem::remove(Folder / "p.non");
  std::filesystem::create_symlink("p.xml", Folder / "p.non");
  const ProgramRun self = Run({"--non", "p.xml"});
  EXPECT_EQ(self.ExitStatus, 2);
  EXPECT_EQ(self.StandardOutput, "p.xml: 2x1: unique, solved by line logic alone\n");
  EXPECT_EQ(self.StandardError, "velmora-check: cannot write p.non: it is the clue file itself\n");
  EXPECT_EQ(ReadFileBytes(Folder / "p.xml"), xml);
}

TEST_F(CheckProgramTest, ALargeNoisyPictureStopsAtTheTimeLimit) {
  // 400 × 400 random pixels: no solver decides that in a millisecond.
  Rng rng(400u);
  std::vector<uint32_t> pixels(400 * 400);
  for (uint32_t& pixel : pixels) pixel = rng() % 2 == 0 ? 0x000000u : 0xFFFFFFu;
  Write("noise.bmp", SimpleBmp24(400, 400, pixels));
  const ProgramRun run = Run({"--time-limit", "0.001", "noise.bmp"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.StandardOutput, "noise.bmp: 400x400: undecided within the time limit of 0.001 s\n");
}

// Each picture's failure is its own: reported on a line of its own, in
// velmora-check's name, and the pictures after it are still checked.
TEST_F(CheckProgramTest, APictureWithoutTheMemoryItNeedsFailsAloneAndTheBatchGoesOn) {
  if (UnderAddressSanitizer || UnderThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer maps more address space than the limit allows";
  }
  // The run may map 192 MB. big.bmp, 8192 × 4096, gets its 128 MB surface
  // but not the 128 MB grid beside it (memory exhausted as the loader
  // reports it); tall.bmp, 1 × 4194304 in alternate rows, loads in 32 MB,
  // but the clues and the solver's state for its four million rows do not
  // fit (memory exhausted where it happens).
  Write("big.bmp", SimpleBmp1(8192, 4096, [](int32_t) -> uint8_t { return 0xFF; }));
  Write("tall.bmp", SimpleBmp1(1, 1 << 22, [](int32_t row) -> uint8_t { return row % 2 == 0 ? 0x00 : 0x80; }));
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  // One at a time: checked at once, the pictures would share the limit
  // (CheckBatchProgramTest has a failure beside other checks).
  const ProgramRun run = Run({"-j", "1", "big.bmp", "tall.bmp", "plus.bmp"}, std::size_t{192} << 20);
  EXPECT_EQ(run.ExitStatus, 3);
  EXPECT_EQ(run.StandardError,
            "velmora-check: big.bmp: out of memory\n"
            "velmora-check: tall.bmp: out of memory\n");
  EXPECT_EQ(run.StandardOutput, "plus.bmp: 5x5: unique, solved by line logic alone\n");
}

TEST_F(CheckProgramTest, APicture2To26PixelsWideIsNoOverflow) {
  if (UnderAddressSanitizer || UnderThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer maps more address space than the limit allows";
  }
  // A row of its 32-bit surface has 2^31 bits but only 256 MB: the picture
  // is within the limit and must not end with an overflow. Checking it
  // whole takes gigabytes (the solver's state for 2^26 columns), so the run
  // is given 640 MB: the picture is read and made into cells, the check
  // then runs out of memory, and the next picture is still checked.
  Write("wide.bmp", SimpleBmp1(1 << 26, 1, [](int32_t) -> uint8_t { return 0x5A; }));
  Write("plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  const ProgramRun run = Run({"wide.bmp", "plus.bmp"}, std::size_t{640} << 20);
  EXPECT_EQ(run.ExitStatus, 3);
  EXPECT_EQ(run.StandardError, "velmora-check: wide.bmp: out of memory\n");
  EXPECT_EQ(run.StandardOutput, "plus.bmp: 5x5: unique, solved by line logic alone\n");
}

}  // namespace
