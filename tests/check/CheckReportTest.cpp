/*
 * Unit tests for the parts of velmora-check below the process: ParseCheckOptions turning arguments
 * into CheckOptions, with EitherTimeOf and JobsOf giving the values a run uses; NonFilePath and
 * FormatNonFile for the clue files written beside pictures; and FormatVerdictLine, FirstDifference
 * and FormatEitherGrid, which turn a SolveResult into report text. Most tests are tables of cases
 * checked in one loop, printing the arguments or name on failure. Report tests build SolveResult
 * values by hand through Result rather than running a solver, so each field's effect on the text
 * is seen alone.
 */
#include "check/CheckReport.h"

#include <gtest/gtest.h>

#include "check/CheckOptions.h"
#include "check/NonFile.h"
#include "support/SmallGrids.h"

namespace {

// Defaults are a 10 s time limit, no --non and no help. Options may follow the pictures, "--" ends
// the options so "--non" after it is a picture, and "-" is a picture name. The time limit must be
// a number above 0 and at most 1000000 with nothing after it, so 0, -1, nan, inf, "5s" and 1000001
// are refused, and so is a run with no picture at all.
TEST(CheckOptionsTest, CommandLines) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Accepted;
    double TimeLimit;
    bool Non;
    bool Help;
    std::vector<std::string> Pictures;
  };
  const Case cases[] = {
      {{"a.bmp"}, true, 10, false, false, {"a.bmp"}},
      {{"a.bmp", "b.bmp"}, true, 10, false, false, {"a.bmp", "b.bmp"}},
      {{"--non", "a.bmp"}, true, 10, true, false, {"a.bmp"}},
      {{"a.bmp", "--non"}, true, 10, true, false, {"a.bmp"}},
      {{"--time-limit", "2.5", "a.bmp"}, true, 2.5, false, false, {"a.bmp"}},
      {{"--time-limit=0.25", "a.bmp"}, true, 0.25, false, false, {"a.bmp"}},
      {{"--time-limit", "1000000", "a.bmp"}, true, 1e6, false, false, {"a.bmp"}},
      {{"--help"}, true, 10, false, true, {}},
      {{"-h"}, true, 10, false, true, {}},
      {{"--", "--non"}, true, 10, false, false, {"--non"}},
      {{"-"}, true, 10, false, false, {"-"}},
      {{}, false, 0, false, false, {}},
      {{"--non"}, false, 0, false, false, {}},
      {{"--time-limit"}, false, 0, false, false, {}},
      {{"--time-limit", "0", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit", "-1", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit", "ten", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit", "5s", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit", "nan", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit", "inf", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit", "1000001", "a.bmp"}, false, 0, false, false, {}},
      {{"--time-limit=", "a.bmp"}, false, 0, false, false, {}},
      {{"--verbose", "a.bmp"}, false, 0, false, false, {}},
  };
  for (const Case& c : cases) {
    CheckOptions options;
    std::string error;
    // ParseCheckOptions reports acceptance by its return value and fills either the options or the
    // error text.
    const bool accepted = ParseCheckOptions(c.Arguments, options, error);
    const std::string what = testing::PrintToString(c.Arguments);
    ASSERT_EQ(accepted, c.Accepted) << what;
    // For a refused command line only a non-empty error is checked; the fields of options are not
    // compared.
    if (!accepted) {
      EXPECT_FALSE(error.empty()) << what;
      continue;
    }
    EXPECT_EQ(options.TimeLimitSeconds, c.TimeLimit) << what;
    EXPECT_EQ(options.WriteNonFiles, c.Non) << what;
    EXPECT_EQ(options.ShowHelp, c.Help) << what;
    EXPECT_EQ(options.Pictures, c.Pictures) << what;
  }
}

// Without --either-time the time is a tenth of the time limit, as the default 10 s gives 1 and 60
// gives 6. An explicit value wins over the limit and may be 0, unlike --time-limit; a missing
// value or one that is not a number is refused.
TEST(CheckOptionsTest, TheTimeForTheCellsThatGoEitherWay) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Accepted;
    double EitherTime;
  };
  const Case cases[] = {
      {{"a.bmp"}, true, 1},
      {{"--time-limit", "60", "a.bmp"}, true, 6},
      {{"--either-time", "3", "a.bmp"}, true, 3},
      {{"--either-time=0", "a.bmp"}, true, 0},
      {{"--either-time", "0.5", "--time-limit", "60", "a.bmp"}, true, 0.5},
      {{"--either-time", "a.bmp"}, false, 0},
      {{"--either-time"}, false, 0},
      {{"--either-time", "-1", "a.bmp"}, false, 0},
      {{"--either-time=x", "a.bmp"}, false, 0},
  };
  for (const Case& c : cases) {
    CheckOptions options;
    std::string error;
    const std::string what = testing::PrintToString(c.Arguments);
    ASSERT_EQ(ParseCheckOptions(c.Arguments, options, error), c.Accepted) << what;
    if (c.Accepted) {
      EXPECT_EQ(EitherTimeOf(options), c.EitherTime) << what;
    }
  }
}

// Accepted spellings are "-j N", "-jN", "--jobs N" and "--jobs=N", before or after the pictures,
// leading zeros included (007 is 7). Only whole numbers from 1 to 256 without a sign or blank
// pass; a value too large for any integer is refused like 257.
TEST(CheckOptionsTest, HowManyFilesAtOnce) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Accepted;
    unsigned Jobs;  // 0: the processor's cores
  };
  const Case cases[] = {
      {{"a.bmp"}, true, 0},
      {{"-j", "2", "a.bmp"}, true, 2},
      {{"-j2", "a.bmp"}, true, 2},
      {{"--jobs", "3", "a.bmp"}, true, 3},
      {{"--jobs=4", "a.bmp"}, true, 4},
      {{"a.bmp", "-j", "1"}, true, 1},
      {{"-j", "256", "a.bmp"}, true, 256},
      {{"-j", "007", "a.bmp"}, true, 7},
      {{"-j", "0", "a.bmp"}, false, 0},
      {{"-j", "-1", "a.bmp"}, false, 0},
      {{"-j", "x", "a.bmp"}, false, 0},
      {{"-j", "2.5", "a.bmp"}, false, 0},
      {{"-j", " 2", "a.bmp"}, false, 0},
      {{"-j", "+2", "a.bmp"}, false, 0},
      {{"-j", "257", "a.bmp"}, false, 0},
      {{"-j", "99999999999999999999", "a.bmp"}, false, 0},
      {{"--jobs=", "a.bmp"}, false, 0},
      {{"a.bmp", "-j"}, false, 0},
      {{"a.bmp", "--jobs"}, false, 0},
  };
  for (const Case& c : cases) {
    CheckOptions options;
    std::string error;
    const std::string what = testing::PrintToString(c.Arguments);
    ASSERT_EQ(ParseCheckOptions(c.Arguments, options, error), c.Accepted) << what;
    if (!c.Accepted) {
      // The check also matches "--jobs" messages, since "--jobs" contains "-j".
      EXPECT_TRUE(error.find("-j") != std::string::npos) << what << ": " << error;
      continue;
    }
    // Without the option Jobs stays empty and JobsOf supplies a count between 1 and MaxJobs.
    if (c.Jobs == 0) {
      EXPECT_FALSE(options.Jobs.has_value()) << what;
      EXPECT_GE(JobsOf(options), 1u) << what;
      EXPECT_LE(JobsOf(options), MaxJobs) << what;
    } else {
      EXPECT_EQ(JobsOf(options), c.Jobs) << what;
    }
  }
  // The message quotes the option as it was spelt and the value that was refused; a missing value
  // gets a shorter message.
  CheckOptions options;
  std::string error;
  ASSERT_FALSE(ParseCheckOptions(std::vector<std::string>{"-j", "0", "a.bmp"}, options, error));
  EXPECT_EQ(error, "-j takes a whole number of files to check at once, from 1 to 256, not \"0\"");
  ASSERT_FALSE(ParseCheckOptions(std::vector<std::string>{"--jobs=lots", "a.bmp"}, options, error));
  EXPECT_EQ(error, "--jobs takes a whole number of files to check at once, from 1 to 256, not \"lots\"");
  ASSERT_FALSE(ParseCheckOptions(std::vector<std::string>{"a.bmp", "-j"}, options, error));
  EXPECT_EQ(error, "-j needs a number of files");
}

// The last extension of the file name, in any case, becomes .non (cat.old.BMP gives cat.old.non),
// and a name without one gains .non. A dot in a folder name (dir.x/cat) or the leading dot of a
// hidden name is not taken for an extension.
TEST(CheckNonFileTest, PathsBesideThePicture) {
  const std::pair<std::string, std::string> cases[] = {
      {"cat.bmp", "cat.non"},
      {"/pics/cat.bmp", "/pics/cat.non"},
      {"cat.old.BMP", "cat.old.non"},
      {"dir.x/cat", "dir.x/cat.non"},
      {"noextension", "noextension.non"},
      {".hidden", ".hidden.non"},
      {"dir/.hidden", "dir/.hidden.non"},
      {"./cat.bmp", "./cat.non"},
  };
  for (const auto& [picture, non] : cases) EXPECT_EQ(NonFilePath(picture), non) << picture;
}

// Cells of 1 are filled. Each row and column becomes its runs joined by commas, as "1,0,1,1" gives
// 1,2 and the full first column gives 5, with a blank line before each section.
TEST(CheckNonFileTest, TheFormatOfOtherSolvers) {
  // The example of the format's own description: a 4 × 5 "P".
  const CellGrid cells{4, 5, {1, 1, 1, 1,  //
                              1, 0, 0, 1,  //
                              1, 0, 0, 1,  //
                              1, 0, 1, 1,  //
                              1, 1, 1, 0}};
  EXPECT_EQ(FormatNonFile(CluesFromCells(CellsFromGrid(cells))),
            "width 4\nheight 5\n\nrows\n4\n1,1\n1,1\n1,2\n3\n\ncolumns\n5\n1,1\n1,2\n4\n");
  const CellGrid blank{2, 1, {0, 0}};
  // A line with no filled cell is written as 0.
  EXPECT_EQ(FormatNonFile(CluesFromCells(CellsFromGrid(blank))), "width 2\nheight 1\n\nrows\n0\n\ncolumns\n0\n0\n");
}

// Only Outcome is set; every other field keeps its default.
SolveResult Result(Verdict outcome) {
  SolveResult result;
  result.Outcome = outcome;
  return result;
}

// Counts pick singular or plural words: 3 levels, 12 nodes and 1 probe against 1 level, 1 node and
// 40 probes. For notUnique at width 3 the bits differ first at index 2, so row 1, column 3.
// Undecided shows the limit passed in (2.5), and NoSolution without a Problem falls back to a
// general reason.
TEST(CheckReportTest, VerdictLines) {
  SolveResult lineLogic = Result(Verdict::Unique);
  lineLogic.LineLogicAlone = true;
  SolveResult guessing = Result(Verdict::Unique);
  guessing.GuessDepth = 3;
  guessing.SearchNodes = 12;
  guessing.Probes = 1;
  SolveResult shallow = guessing;
  shallow.GuessDepth = 1;
  shallow.SearchNodes = 1;
  shallow.Probes = 40;
  SolveResult notUnique = Result(Verdict::NotUnique);
  notUnique.First = BitsOf({1, 0, 0, 1, 1, 1});
  notUnique.Second = BitsOf({1, 0, 1, 0, 1, 1});
  SolveResult noSolution = Result(Verdict::NoSolution);
  noSolution.Problem = "row 2 has a run of 0, not between 1 and 3";
  const std::pair<SolveResult, std::string> cases[] = {
      {lineLogic, "cat.bmp: 3x2: unique, solved by line logic alone\n"},
      {guessing, "cat.bmp: 3x2: unique, needs guessing 3 levels deep (12 search nodes, 1 probe)\n"},
      {shallow, "cat.bmp: 3x2: unique, needs guessing 1 level deep (1 search node, 40 probes)\n"},
      {notUnique, "cat.bmp: 3x2: NOT unique; two solutions first differ at row 1, column 3\n"},
      {Result(Verdict::Undecided), "cat.bmp: 3x2: undecided within the time limit of 2.5 s\n"},
      {Result(Verdict::NoSolution), "cat.bmp: 3x2: no solution: the clues contradict each other\n"},
      {noSolution, "cat.bmp: 3x2: no solution: row 2 has a run of 0, not between 1 and 3\n"},
  };
  for (const auto& [result, line] : cases) EXPECT_EQ(FormatVerdictLine("cat.bmp", 3, 2, result, 2.5), line);
}

// A name with a line break or control character is quoted with escapes so the verdict stays on one
// line; backslashes of a plain name are kept as they are.
TEST(CheckReportTest, AVerdictLineNamesItsFileOnOneLine) {
  const std::pair<std::string, std::string> names[] = {
      {"cat.bmp", "cat.bmp"},
      {"C:\\pictures\\cat.bmp", "C:\\pictures\\cat.bmp"},
      {"two\nlines.bmp", "\"two\\nlines.bmp\""},
      {"red\x1b[31m.bmp", "\"red\\x1b[31m.bmp\""},
  };
  for (const auto& [name, shown] : names) {
    EXPECT_EQ(FormatVerdictLine(name, 3, 2, Result(Verdict::Undecided), 1),
              shown + ": 3x2: undecided within the time limit of 1 s\n");
  }
}

TEST(CheckReportTest, FirstDifferenceInReadingOrder) {
  SolveResult result = Result(Verdict::NotUnique);
  result.First = BitsOf({0, 0, 0, 0, 0, 1});
  result.Second = BitsOf({0, 0, 0, 0, 0, 0});
  // Index 5 at width 3 is row 2, column 3, counted from 1.
  EXPECT_EQ(FirstDifference(3, result).Row, 2);
  EXPECT_EQ(FirstDifference(3, result).Column, 3);
  result.Second = result.First;
  // Identical solutions give row 0, meaning no difference.
  EXPECT_EQ(FirstDifference(3, result).Row, 0);
}

TEST(CheckReportTest, TheGridMarksTheCellsThatGoEitherWay) {
  using enum EitherStatus;
  SolveResult settled = Result(Verdict::NotUnique);
  settled.First = BitsOf({1, 0, 1, 1, 0, 1, 0, 0});
  settled.CellStatus = {Fixed, Fixed, Either, Either, Fixed, Fixed, Fixed, Fixed};
  settled.EitherCount = 2;
  SolveResult cutShort = settled;
  // One cell left Open turns the heading into "at least" the EitherCount, with the OpenCount named
  // as not settled.
  cutShort.CellStatus[5] = Open;
  cutShort.OpenCount = 1;
  SolveResult notSought = settled;
  // An empty CellStatus means the cells were not sought, and no grid is printed.
  notSought.CellStatus.clear();
  const std::string key = "  (# filled, . empty, ? either way, + not settled in time)\n";
  EXPECT_EQ(FormatEitherGrid(4, 2, settled), "  2 cells can go either way\n" + key + "  #.??\n  .#..\n");
  EXPECT_EQ(FormatEitherGrid(4, 2, cutShort),
            "  at least 2 cells can go either way (1 more cell not settled in the time allowed)\n" + key +
                "  #.??\n  .+..\n");
  EXPECT_EQ(FormatEitherGrid(4, 2, notSought), "");
}

}  // namespace
