// velmora-check run as a process on input files that are not what they
// should be: each file it cannot check gets one line on standard error,
// "velmora-check: NAME: " and why, names and quoted text escaped so that a
// message is always one line; clues that have no solution, or no cell, are
// bad input; a named pipe is refused, never waited on, even when it is
// renamed over the path while velmora-check runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

// The lines of a text, each without its "\n".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line must end with a newline: " << text;
  return lines;
}

const char UniqueNon[] = "width 1\nheight 1\nrows\n1\ncolumns\n1\n";
const char UniqueXml[] =
    "<puzzle>\n<clues type=\"columns\"><line><count>1</count></line></clues>\n"
    "<clues type=\"rows\"><line><count>1</count></line></clues>\n</puzzle>\n";

class CheckInputTest : public testing::Test {
 protected:
  ProgramRun Run(std::vector<std::string> arguments, unsigned runAsUserId = 0,
                 const std::string& program = VELMORA_CHECK_PROGRAM) {
    ProgramLaunch launch;
    launch.Program = program;
    launch.Arguments = std::move(arguments);
    launch.WorkingDirectory = Folder.Path;
    launch.RunAsUserId = runAsUserId;
    // A watchdog: a run that waits on a file is killed, and fails below.
    launch.TimeoutSeconds = 20;
    ProgramRun run = RunProgram(launch);
    EXPECT_EQ(run.Signal, 0) << "the run did not end by itself\n" << run.StandardError;
    return run;
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    WriteFileBytes(Folder / name, bytes);
    return name;
  }

  TempDir Folder;
};

// One file on the command line and what velmora-check makes of it.
struct FileCase {
  std::string Name;
  std::string Content;  // written unless Made says otherwise
  int ExitStatus;
  std::string StandardOutput;
  std::string StandardError;
};

void ExpectRun(const ProgramRun& run, const FileCase& c) {
  EXPECT_EQ(run.ExitStatus, c.ExitStatus) << c.Name;
  EXPECT_EQ(run.StandardOutput, c.StandardOutput) << c.Name;
  EXPECT_EQ(run.StandardError, c.StandardError) << c.Name;
}

TEST_F(CheckInputTest, ClueFilesAtTheEdges) {
  const std::string bom = "\xEF\xBB\xBF";
  const FileCase cases[] = {
      // A UTF-8 byte order mark, as some editors write, is skipped.
      {"bom.non", bom + UniqueNon, 0, "bom.non: 1x1: unique, solved by line logic alone\n", ""},
      {"bom.xml", bom + UniqueXml, 0, "bom.xml: 1x1: unique, solved by line logic alone\n", ""},
      {"utf16.non", "\xFF\xFEw\0i\0", 2, "",
       "velmora-check: utf16.non: not a puzzle: line 1: the file is UTF-16 text; clue files are read as UTF-8 (or "
       "ASCII)\n"},
      // A grid without a cell is no puzzle, never a unique one.
      {"empty.non", "width 0\nheight 0\nrows\ncolumns\n", 2, "",
       "velmora-check: empty.non: not a puzzle: a grid of 0x0 has no cell\n"},
      {"flat.non", "width 0\nheight 3\nrows\n0\n0\n0\ncolumns\n", 2, "",
       "velmora-check: flat.non: not a puzzle: a grid of 0x3 has no cell\n"},
      {"flat.xml", "<puzzle><clues type=\"columns\"><line/><line/></clues><clues type=\"rows\"></clues></puzzle>", 2,
       "", "velmora-check: flat.xml: not a puzzle: a grid of 2x0 has no cell\n"},
      // Clues that contradict each other: a verdict, and bad input.
      {"contradict.non", "width 2\nheight 1\nrows\n2\ncolumns\n1\n0\n", 2,
       "contradict.non: 2x1: no solution: the clues contradict each other\n", ""},
      {"contradict.xml",
       "<puzzle><clues type=\"columns\"><line/></clues><clues type=\"rows\"><line><count>1</count></line></clues>"
       "</puzzle>",
       2, "contradict.xml: 1x1: no solution: the clues contradict each other\n", ""},
      // Runs that do not fit, found once both sizes are known, still name
      // their line.
      {"wide.xml",
       "<puzzle>\n<clues type=\"columns\"><line/><line/><line/></clues>\n<clues type=\"rows\">\n"
       "<line><count>2</count><count>1</count></line>\n</clues></puzzle>\n",
       2, "", "velmora-check: wide.xml: not a puzzle: line 4: row 1: the runs \"2,1\" do not fit in 3 cells\n"},
      // Control bytes, a line break, a backslash and bytes that are not
      // UTF-8 in quoted text: escaped, one line.
      {"control.non", "width 1\nheight 1\nrows\n1\x1b[2J\x7f\xff\\\n", 2, "",
       "velmora-check: control.non: not a puzzle: line 4: row 1: \"1\\x1b[2J\\x7f\\xff\\\\\" is not a run length (a "
       "whole number)\n"},
      {"control.xml", "<puzzle type=\"grid\x1b]0;x\x07\r\n\tsquare\">", 2, "",
       "velmora-check: control.xml: not a puzzle: line 1: a puzzle of type \"grid\\x1b]0;x\\x07\\r\\n\\tsquare\", "
       "not a grid\n"},
      // A long quote is cut, never inside a character: 39 digits, then a
      // two-byte character across the 40-byte limit.
      {"long.non", "width " + std::string(39, '9') + "\xC3\xA9" + "99\n", 2, "",
       "velmora-check: long.non: not a puzzle: line 1: the width must be a whole number from 0 to 65535, not \"" +
           std::string(39, '9') + "\"...\n"},
  };
  for (const FileCase& c : cases) Write(c.Name, c.Content);
  for (const FileCase& c : cases) ExpectRun(Run({c.Name}), c);
}

TEST_F(CheckInputTest, NamesAreShownOnOneLine) {
  const FileCase cases[] = {
      {"two\nlines.non", UniqueNon, 0, "\"two\\nlines.non\": 1x1: unique, solved by line logic alone\n", ""},
      {"esc\x1b[31m.xml", UniqueXml, 0, "\"esc\\x1b[31m.xml\": 1x1: unique, solved by line logic alone\n", ""},
      // A name that needs no escape is shown as it is, backslashes too.
      {"back\\slash.non", UniqueNon, 0, "back\\slash.non: 1x1: unique, solved by line logic alone\n", ""},
      {"\"quoted\".non", UniqueNon, 0, "\"\\\"quoted\\\".non\": 1x1: unique, solved by line logic alone\n", ""},
      {"back\\slash\tand tab.non", "width 1\n", 2, "",
       "velmora-check: \"back\\\\slash\\tand tab.non\": not a puzzle: line 1: the file ends without a height\n"},
      {"not\xff utf-8.bmp", "BM not a picture", 2, "",
       "velmora-check: \"not\\xff utf-8.bmp\": not a BMP picture velmora can read\n"},
  };
  for (const FileCase& c : cases) Write(c.Name, c.Content);
  for (const FileCase& c : cases) ExpectRun(Run({c.Name}), c);
  // A name that is not a file, on the command line as an option's value.
  const ProgramRun option = Run({"--time-limit", "1\n2", "a.bmp"});
  EXPECT_EQ(option.ExitStatus, 2);
  EXPECT_EQ(option.StandardError,
            "velmora-check: --time-limit takes a number of seconds above 0 and at most 1000000, not \"1\\n2\"\n"
            "velmora-check: try velmora-check --help\n");
}

TEST_F(CheckInputTest, AFileThatCannotBeCheckedSaysWhy) {
  // Pictures that are files but not pictures: CheckProgramTest.
  for (const char* folder : {"folder.bmp", "folder.non", "folder.xml"}) {
    ASSERT_TRUE(std::filesystem::create_directory(Folder / folder));
  }
  for (const char* pipe : {"pipe.bmp", "pipe.non", "pipe.xml"}) ASSERT_EQ(mkfifo((Folder / pipe).c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", Folder / "null.non");
  const std::pair<std::string, std::string> cases[] = {
      {"missing.bmp", "cannot open: No such file or directory"},
      {"missing.non", "cannot open: No such file or directory"},
      {"missing.xml", "cannot open: No such file or directory"},
      {"folder.bmp", "is a folder, not a file"},
      {"folder.non", "is a folder, not a file"},
      {"folder.xml", "is a folder, not a file"},
      {"pipe.bmp", "is a named pipe, not a regular file"},
      {"pipe.non", "is a named pipe, not a regular file"},
      {"pipe.xml", "is a named pipe, not a regular file"},
      {"null.non", "is a device, not a regular file"},
      {"/dev/null", "is a device, not a regular file"},
  };
  std::vector<std::string> all;
  std::string allErrors;
  for (const auto& [name, why] : cases) {
    const std::string line = "velmora-check: " + name + ": " + why + "\n";
    ExpectRun(Run({name}), FileCase{name, "", 2, "", line});
    all.push_back(name);
    allErrors += line;
  }
  // All in one batch, with a good puzzle last: one line each, in order.
  all.push_back(Write("good.non", UniqueNon));
  ExpectRun(Run(all), FileCase{"the batch", "", 2, "good.non: 1x1: unique, solved by line logic alone\n", allErrors});
}

TEST_F(CheckInputTest, AFileWithoutReadPermissionSaysWhy) {
  Write("secret.non", UniqueNon);
  Write("secret.xml", UniqueXml);
  Write("secret.bmp", "BM");
  for (const char* name : {"secret.non", "secret.xml", "secret.bmp"}) {
    ASSERT_EQ(chmod((Folder / name).c_str(), 0), 0);
  }
  // Permissions do not hold the superuser back: as root, the program runs
  // as the user nobody, in a folder it may enter.
  const unsigned nobody = 65534;
  const unsigned user = geteuid() == 0 ? nobody : 0;
  std::string program = VELMORA_CHECK_PROGRAM;
  if (user != 0) {
    ASSERT_EQ(chmod(Folder.Path.c_str(), 0755), 0);
    // The build folder may lie where nobody cannot reach (a clone in a
    // private folder): nobody runs a copy of the program in the test's own.
    program = Folder / "velmora-check";
    std::filesystem::copy_file(VELMORA_CHECK_PROGRAM, program);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  }
  for (const char* name : {"secret.non", "secret.xml", "secret.bmp"}) {
    const std::string file = name;
    ExpectRun(Run({file}, user, program),
              FileCase{file, "", 2, "", "velmora-check: " + file + ": cannot open: Permission denied\n"});
  }
}

// Makes the regular file at `path`.
bool MakeRegularFile(const std::string& path, const std::string& bytes) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  const bool written = write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(descriptor) == 0 && written;
}

// Renames a regular file and a named pipe over `path` in turn, again and
// again, until told to stop; counts the swaps. Each one is a new link to
// one of two files made beforehand, renamed over the path, so that both
// kinds take the same steps and hold the path about as long.
class PathSwapper {
 public:
  PathSwapper(const TempDir& folder, const std::string& name)
      : Thread([this, &folder, name] {
          Swap(folder / name, folder / ("file-" + name), folder / ("pipe-" + name), folder / ("next-" + name));
        }) {}
  ~PathSwapper() {
    Stop = true;
    Thread.join();
  }
  std::atomic<bool> Stop{false};
  std::atomic<int> Swaps{0};
  std::atomic<bool> Failed{false};

 private:
  void Swap(const std::string& path, const std::string& file, const std::string& pipe, const std::string& next) {
    for (int i = 0; !Stop; ++i) {
      const std::string& source = i % 2 == 0 ? pipe : file;
      if (link(source.c_str(), next.c_str()) != 0 || std::rename(next.c_str(), path.c_str()) != 0) {
        Failed = true;
        return;
      }
      ++Swaps;
    }
  }
  std::thread Thread;
};

TEST_F(CheckInputTest, APathSwappedWithANamedPipeNeverMakesARunWait) {
  struct Case {
    std::string Name;
    std::string Content;
  };
  const Case cases[] = {{"swap.non", UniqueNon}, {"swap.xml", UniqueXml}};
  constexpr int Runs = 20;
  constexpr std::size_t NamesPerRun = 25;
  for (const Case& c : cases) {
    const std::string verdict = c.Name + ": 1x1: unique, solved by line logic alone";
    const std::string refused = "velmora-check: " + c.Name + ": is a named pipe, not a regular file";
    int verdicts = 0;
    int refusals = 0;
    {
      ASSERT_TRUE(MakeRegularFile(Folder / c.Name, c.Content));
      ASSERT_TRUE(MakeRegularFile(Folder / ("file-" + c.Name), c.Content));
      ASSERT_EQ(mkfifo((Folder / ("pipe-" + c.Name)).c_str(), 0600), 0);
      PathSwapper swapper(Folder, c.Name);
      for (int i = 0; i < Runs; ++i) {
        const ProgramRun run = Run(std::vector<std::string>(NamesPerRun, c.Name));
        const std::vector<std::string> out = Lines(run.StandardOutput);
        const std::vector<std::string> errors = Lines(run.StandardError);
        for (const std::string& line : out) EXPECT_EQ(line, verdict);
        for (const std::string& line : errors) EXPECT_EQ(line, refused);
        EXPECT_EQ(out.size() + errors.size(), NamesPerRun);
        EXPECT_EQ(run.ExitStatus, errors.empty() ? 0 : 2);
        verdicts += static_cast<int>(out.size());
        refusals += static_cast<int>(errors.size());
      }
      EXPECT_FALSE(swapper.Failed) << "the path could not be swapped";
      EXPECT_GT(swapper.Swaps.load(), 0);
    }
    // Both kinds were met, or the race was not run.
    EXPECT_GT(verdicts, 0) << c.Name;
    EXPECT_GT(refusals, 0) << c.Name;
  }
}

}  // namespace
