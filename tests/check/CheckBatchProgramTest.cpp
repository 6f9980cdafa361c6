// velmora-check -j run as a process: a batch checked several files at once
// prints, writes and ends exactly as the same batch checked one at a time.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/MakeBmp.h"
#include "support/Rng.h"
#include "support/RunProgram.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

namespace {

// A picture from rows of text: '#' a black pixel (a filled cell), anything
// else a white one.
std::string Picture(const std::vector<std::string>& rows) {
  std::vector<uint32_t> pixels;
  for (const std::string& row : rows) {
    for (const char c : row) pixels.push_back(c == '#' ? 0x000000 : 0xFFFFFF);
  }
  return SimpleBmp24(static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()), pixels);
}

// 400 × 400 random pixels: undecided whatever the time limit a test gives.
std::vector<bool> NoiseCells() {
  Rng rng(400u);
  std::vector<bool> filled(400 * 400);
  for (std::size_t i = 0; i < filled.size(); ++i) filled[i] = rng() % 2 == 0;
  return filled;
}

// The runs of filled cells along one line of the noise, as a .non line.
std::string NoiseRunsLine(const std::vector<bool>& filled, int first, int step) {
  std::string line;
  int run = 0;
  for (int i = 0; i <= 400; ++i) {
    if (i < 400 && filled[static_cast<std::size_t>(first + i * step)]) {
      ++run;
    } else if (run > 0) {
      line += (line.empty() ? "" : ",") + std::to_string(run);
      run = 0;
    }
  }
  return (line.empty() ? "0" : line) + "\n";
}

// The clues of a 400 x 400 picture of noise, half filled: a puzzle the
// search does not decide within seconds. Given as a clue file, so that
// velmora-check has no picture to look near.
std::string NoiseClues() {
  const std::vector<bool> filled = NoiseCells();
  std::string text = "width 400\nheight 400\nrows\n";
  for (int row = 0; row < 400; ++row) text += NoiseRunsLine(filled, row * 400, 1);
  text += "columns\n";
  for (int column = 0; column < 400; ++column) text += NoiseRunsLine(filled, column, 400);
  return text;
}

// Puzzles of every kind and files that cannot be checked.
void WriteMixedBatch(const TempDir& folder) {
  WriteFileBytes(folder / "plus.bmp", Picture({"..#..", "..#..", "#####", "..#..", "..#.."}));
  WriteFileBytes(folder / "scattered.bmp", Picture({"#....", ".#...", ".....", "...#.", "....#"}));
  WriteFileBytes(folder / "guess.bmp", Picture({"#..#.", ".##..", ".....", "#####", "#.#.#"}));
  WriteFileBytes(folder / "twofold.bmp", Picture({"#.", ".#"}));
  WriteFileBytes(folder / "broken.bmp", "BM not a picture");
  WriteFileBytes(folder / "twofold.non", "width 2\nheight 2\nrows\n1\n1\ncolumns\n1\n1\n");
  WriteFileBytes(folder / "bad.non", "width 2\nheight 2\nrows\n1\n3\ncolumns\n1\n1\n");
  WriteFileBytes(folder / "contradict.non", "width 2\nheight 1\nrows\n2\ncolumns\n1\n0\n");
  WriteFileBytes(folder / "p.xml",
                 "<puzzle><clues type=\"columns\"><line><count>1</count></line><line/></clues>"
                 "<clues type=\"rows\"><line><count>1</count></line></clues></puzzle>\n");
  std::filesystem::create_directory(folder / "folder.non");
}

// Every file of a folder and its bytes (a folder as "folder").
std::vector<std::pair<std::string, std::string>> FolderContents(const TempDir& folder) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (const std::string& name : ListFolder(folder.Path)) {
    const bool isFolder = std::filesystem::is_directory(folder / name);
    contents.emplace_back(name, isFolder ? "folder" : ReadFileBytes(folder / name));
  }
  return contents;
}

ProgramRun RunCheck(const TempDir& folder, std::vector<std::string> arguments,
                    unsigned long long addressSpaceBytes = 0) {
  ProgramLaunch launch;
  launch.Program = VELMORA_CHECK_PROGRAM;
  launch.Arguments = std::move(arguments);
  launch.WorkingDirectory = folder.Path;
  launch.AddressSpaceBytes = addressSpaceBytes;
  ProgramRun run = RunProgram(launch);
  EXPECT_EQ(run.Signal, 0) << run.StandardError;
  return run;
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(CheckBatchProgramTest, SeveralAtOnceIsByteForByteOneAtATime) {
  // Unique and not, guessing, no solution, unreadable, missing, malformed,
  // a folder, the same files twice: plain, with --non and with --repair.
  const std::vector<std::string> files = {"scattered.bmp", "plus.bmp", "broken.bmp",     "twofold.non",  "missing.bmp",
                                          "guess.bmp",     "bad.non",  "contradict.non", "p.xml",        "folder.non",
                                          "twofold.bmp",   "plus.bmp", "./twofold.bmp",  "scattered.bmp"};
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--non"}, {"--repair"}, {"--repair", "--line", "--non"}}) {
    const TempDir oneAtATime;
    WriteMixedBatch(oneAtATime);
    const ProgramRun expected = RunCheck(oneAtATime, Joined(Joined(options, {"-j", "1"}), files));
    for (const char* jobs : {"2", "5"}) {
      const std::string what = testing::PrintToString(options) + " -j " + jobs;
      const TempDir severalAtOnce;
      WriteMixedBatch(severalAtOnce);
      const ProgramRun run = RunCheck(severalAtOnce, Joined(Joined(options, {"-j", jobs}), files));
      EXPECT_EQ(run.ExitStatus, expected.ExitStatus) << what;
      EXPECT_EQ(run.StandardOutput, expected.StandardOutput) << what;
      EXPECT_EQ(run.StandardError, expected.StandardError) << what;
      // The same files written, with the same bytes, and nothing else left.
      EXPECT_EQ(FolderContents(severalAtOnce), FolderContents(oneAtATime)) << what;
    }
    EXPECT_EQ(expected.ExitStatus, 2);
  }
}

TEST(CheckBatchProgramTest, TheOrderGivenIsKeptWhenALaterFileFinishesFirst) {
  // The noise takes its whole second; the files after it are done in
  // milliseconds, and wait for it to be printed.
  const TempDir folder;
  WriteMixedBatch(folder);
  WriteFileBytes(folder / "noise.non", NoiseClues());
  const std::vector<std::string> arguments = {"--time-limit", "1",          "-j",          "2",    "noise.non",
                                              "plus.bmp",     "broken.bmp", "twofold.non", "p.xml"};
  const ProgramRun run = RunCheck(folder, arguments);
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.StandardOutput,
            "noise.non: 400x400: undecided within the time limit of 1 s\n"
            "plus.bmp: 5x5: unique, solved by line logic alone\n"
            "twofold.non: 2x2: NOT unique; two solutions first differ at row 1, column 1\n"
            "  4 cells can go either way\n"
            "  (# filled, . empty, ? either way, + not settled in time)\n"
            "  ??\n"
            "  ??\n"
            "p.xml: 2x1: unique, solved by line logic alone\n");
  EXPECT_EQ(run.StandardError, "velmora-check: broken.bmp: not a BMP picture velmora can read\n");
}

// Starts velmora-check in `folder` and reads its standard output up to the
// first line end; says whether the program was still running then, and
// ends it.
struct FirstLine {
  std::string Text;
  bool StillRunning = false;
};
FirstLine ReadFirstLine(const TempDir& folder, const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]), close(out[1]);
    if (chdir(folder.Path.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(VELMORA_CHECK_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(VELMORA_CHECK_PROGRAM, argv.data());
    _exit(127);
  }
  close(out[1]);
  FirstLine first;
  char byte = 0;
  while (read(out[0], &byte, 1) == 1 && byte != '\n') first.Text += byte;
  int status = 0;
  first.StillRunning = waitpid(child, &status, WNOHANG) == 0;
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  close(out[0]);
  return first;
}

TEST(CheckBatchProgramTest, TheFirstVerdictComesTheMomentItIsKnown) {
  // Into a pipe, while the noise after it still has a minute to go.
  const TempDir folder;
  WriteMixedBatch(folder);
  WriteFileBytes(folder / "noise.non", NoiseClues());
  const FirstLine first = ReadFirstLine(folder, {"--time-limit", "60", "-j", "2", "plus.bmp", "noise.non"});
  EXPECT_EQ(first.Text, "plus.bmp: 5x5: unique, solved by line logic alone");
  EXPECT_TRUE(first.StillRunning);
}

TEST(CheckBatchProgramTest, FilesThatWriteOneFileAreCheckedOneAfterTheOther) {
  // The picture three times over writes its .non and -fair files three
  // times; the fair picture and the .non file given after them are read
  // only once they are written; cat.xml writes the cat.non that cat.bmp
  // wrote before it. All as one at a time would, and no hidden file is
  // left behind.
  const std::vector<std::string> arguments = {
      "--non",   "--repair",      "scattered.bmp",      "cat.bmp", "scattered.bmp", "./scattered.bmp",
      "cat.xml", "scattered.non", "scattered-fair.bmp", "cat.non"};
  const auto write = [](const TempDir& folder) {
    WriteMixedBatch(folder);
    WriteFileBytes(folder / "cat.bmp", Picture({"##", ".#"}));
    WriteFileBytes(folder / "cat.xml", ReadFileBytes(folder / "p.xml"));
  };
  const TempDir oneAtATime;
  write(oneAtATime);
  const ProgramRun expected = RunCheck(oneAtATime, Joined({"-j", "1"}, arguments));
  EXPECT_NE(expected.StandardOutput.find("\nscattered.non: 5x5: NOT unique"), std::string::npos)
      << expected.StandardOutput;
  EXPECT_NE(expected.StandardOutput.find("\nscattered-fair.bmp: 5x5: unique"), std::string::npos)
      << expected.StandardOutput;
  EXPECT_NE(expected.StandardOutput.find("\ncat.non: 2x1: unique"), std::string::npos) << expected.StandardOutput;
  for (int round = 0; round < 3; ++round) {
    const TempDir severalAtOnce;
    write(severalAtOnce);
    const ProgramRun run = RunCheck(severalAtOnce, Joined({"-j", "4"}, arguments));
    EXPECT_EQ(run.ExitStatus, expected.ExitStatus);
    EXPECT_EQ(run.StandardOutput, expected.StandardOutput);
    EXPECT_EQ(run.StandardError, expected.StandardError);
    EXPECT_EQ(FolderContents(severalAtOnce), FolderContents(oneAtATime));
  }
}

TEST(CheckBatchProgramTest, ACheckThatFailsOnItsThreadLeavesTheOthersAlone) {
  if (UnderAddressSanitizer || UnderThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer maps more address space than the limit allows";
  }
  // wide.bmp is read in 640 MB and then runs out of memory while the noise
  // is being solved on another thread, which goes on to its verdict; the
  // small files are checked as ever.
  const TempDir folder;
  WriteMixedBatch(folder);
  WriteFileBytes(folder / "noise.non", NoiseClues());
  WriteFileBytes(folder / "wide.bmp", SimpleBmp1(1 << 26, 1, [](int32_t) -> uint8_t { return 0x5A; }));
  const std::vector<std::string> files = {"noise.non", "wide.bmp", "plus.bmp", "twofold.non"};
  const ProgramRun run =
      RunCheck(folder, Joined({"--time-limit", "2", "--either-time", "0", "-j", "3"}, files), std::size_t{640} << 20);
  EXPECT_EQ(run.ExitStatus, 3);
  EXPECT_EQ(run.StandardError, "velmora-check: wide.bmp: out of memory\n");
  EXPECT_EQ(run.StandardOutput,
            "noise.non: 400x400: undecided within the time limit of 2 s\n"
            "plus.bmp: 5x5: unique, solved by line logic alone\n"
            "twofold.non: 2x2: NOT unique; two solutions first differ at row 1, column 1\n");
}

TEST(CheckBatchProgramTest, ANumberOfJobsThatIsNoneIsABadCommandLine) {
  const TempDir folder;
  WriteMixedBatch(folder);
  for (const auto& [arguments, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"-j", "0", "plus.bmp"}, "-j takes a whole number of files to check at once, from 1 to 256, not \"0\""},
           {{"-j-3", "plus.bmp"}, "-j takes a whole number of files to check at once, from 1 to 256, not \"-3\""},
           {{"--jobs", "two", "plus.bmp"},
            "--jobs takes a whole number of files to check at once, from 1 to 256, not \"two\""},
           {{"--jobs=100000", "plus.bmp"},
            "--jobs takes a whole number of files to check at once, from 1 to 256, not \"100000\""},
           {{"plus.bmp", "-j"}, "-j needs a number of files"}}) {
    const ProgramRun run = RunCheck(folder, arguments);
    EXPECT_EQ(run.ExitStatus, 2) << error;
    EXPECT_EQ(run.StandardOutput, "");
    EXPECT_EQ(run.StandardError, "velmora-check: " + error + "\nvelmora-check: try velmora-check --help\n");
  }
}

}  // namespace
