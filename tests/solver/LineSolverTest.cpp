#include "solver/LineSolver.h"

#include <gtest/gtest.h>

#include <random>

#include "solver/Clues.h"
#include "support/ReferenceLineSolver.h"
#include "support/Rng.h"

namespace {

// Lines as text: '?' unknown, '#' filled, '.' empty.
std::vector<CellState> LineFromText(const std::string& text) {
  std::vector<CellState> line;
  for (const char c : text)
    line.push_back(c == '#' ? CellState::Filled : c == '.' ? CellState::Empty : CellState::Unknown);
  return line;
}

std::string TextFromLine(const std::vector<CellState>& line) {
  std::string text;
  for (const CellState cell : line) text += cell == CellState::Filled ? '#' : cell == CellState::Empty ? '.' : '?';
  return text;
}

// What every filling of the line that fits `runs` and the known cells agrees
// on, found by trying all 2^n fillings; "!" when none fits.
std::string BruteForce(const std::vector<int32_t>& runs, const std::vector<CellState>& line) {
  const std::size_t n = line.size();
  bool any = false;
  std::vector<bool> canFill(n, false), canEmpty(n, false);
  std::vector<Cell> filling(n);
  for (uint32_t bits = 0; bits < (1u << n); ++bits) {
    bool fits = true;
    for (std::size_t i = 0; i < n; ++i) {
      filling[i] = (bits >> i) & 1u ? Cell::Filled : Cell::Empty;
      if ((line[i] == CellState::Filled && filling[i] == Cell::Empty) ||
          (line[i] == CellState::Empty && filling[i] == Cell::Filled))
        fits = false;
    }
    if (!fits || RunLengths(filling) != runs) continue;
    any = true;
    for (std::size_t i = 0; i < n; ++i) (filling[i] == Cell::Filled ? canFill : canEmpty)[i] = true;
  }
  if (!any) return "!";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += canFill[i] && canEmpty[i] ? '?' : canFill[i] ? '#' : '.';
  return text;
}

std::string Solve(LineSolver& solver, const std::vector<int32_t>& runs, const std::string& text) {
  std::vector<CellState> line = LineFromText(text);
  const LineOutcome outcome = solver.Solve(runs, line);
  if (outcome == LineOutcome::Contradiction) {
    EXPECT_EQ(TextFromLine(line), text) << "a contradiction leaves the line as it was";
    return "!";
  }
  EXPECT_EQ(outcome, LineOutcome::Consistent);
  return TextFromLine(line);
}

TEST(LineSolverTest, HandPickedLines) {
  struct Case {
    std::vector<int32_t> Runs;
    std::string Line;
    std::string Expected;
  };
  const Case cases[] = {
      {{}, "?????", "....."},
      {{}, "??#??", "!"},
      {{5}, "?????", "#####"},
      {{3}, "?????", "??#??"},
      {{4}, "?????", "?###?"},
      {{1, 1}, "???", "#.#"},
      {{2, 2}, "?????", "##.##"},
      {{1}, "#????", "#...."},
      {{1}, "????#", "....#"},
      {{2}, "?#???", "?#?.."},
      {{6}, "?????", "!"},
      {{1, 1, 1}, "?????", "#.#.#"},
      {{1, 1, 1}, "????", "!"},
      {{3}, "?.???", "..###"},
      {{1, 2}, "??#??", "#.##."},
      {{2, 1}, "#?#??", "!"},
      {{1, 1}, "?#?#?", ".#.#."},
      {{3, 1}, "???#????", ".??#????"},
      {{3, 1}, "?????.#?", "??#??.#."},
      {{1, 3}, "?#???#??", ".#.??#??"},
      {{2, 1}, "?#??#???", "?#?.#..."},  // exact where left-most/right-most overlap is not
      {{2}, "#?#", "!"},
      {{1}, "", "!"},
      {{}, "", ""},
      {{2}, "##", "##"},
      {{2}, "#.", "!"},
      {{1, 1}, "#.#", "#.#"},
      {{3}, "??#??#??", "!"},
  };
  LineSolver solver;
  for (const Case& c : cases) {
    EXPECT_EQ(BruteForce(c.Runs, LineFromText(c.Line)), c.Expected) << "the table itself: " << c.Line;
    EXPECT_EQ(Solve(solver, c.Runs, c.Line), c.Expected) << testing::PrintToString(c.Runs) << " " << c.Line;
  }
}

// Every run list that fits a line of `length` cells.
void AllRunLists(int32_t length, std::vector<int32_t>& prefix, int32_t used, std::vector<std::vector<int32_t>>& out) {
  out.push_back(prefix);
  for (int32_t run = 1; used + (prefix.empty() ? 0 : 1) + run <= length; ++run) {
    prefix.push_back(run);
    AllRunLists(length, prefix, used + (prefix.size() == 1 ? 0 : 1) + run, out);
    prefix.pop_back();
  }
}

TEST(LineSolverTest, AgreesWithBruteForceOnEveryShortLine) {
  // Every length up to 6, every mix of known and unknown cells, every run
  // list that fits the length, and some that do not.
  LineSolver solver;
  int64_t compared = 0;
  for (int32_t n = 0; n <= 6; ++n) {
    std::vector<std::vector<int32_t>> runLists;
    std::vector<int32_t> prefix;
    AllRunLists(n, prefix, 0, runLists);
    runLists.push_back({n + 1});
    runLists.push_back({1, n});
    int32_t states = 1;
    for (int32_t i = 0; i < n; ++i) states *= 3;
    for (int32_t code = 0; code < states; ++code) {
      std::string text;
      for (int32_t i = 0, rest = code; i < n; ++i, rest /= 3) text += "?#."[rest % 3];
      for (const auto& runs : runLists) {
        ASSERT_EQ(Solve(solver, runs, text), BruteForce(runs, LineFromText(text)))
            << testing::PrintToString(runs) << " " << text;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 20000);
}

TEST(LineSolverTest, AgreesWithBruteForceOnRandomLongerLines) {
  Rng rng(20240611u);
  LineSolver solver;
  for (int round = 0; round < 2000; ++round) {
    const std::size_t n = 7 + rng() % 7;
    // The runs of a random filling, so that most cases have a solution;
    // then some cells known from that filling or, rarely, against it.
    std::vector<Cell> filling(n);
    const uint32_t density = 20 + rng() % 60;
    for (Cell& cell : filling) cell = rng() % 100 < density ? Cell::Filled : Cell::Empty;
    const std::vector<int32_t> runs = RunLengths(filling);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t roll = rng() % 100;
      const bool filled = (filling[i] == Cell::Filled) != (roll < 3);
      text += roll < 70 ? '?' : filled ? '#' : '.';
    }
    ASSERT_EQ(Solve(solver, runs, text), BruteForce(runs, LineFromText(text)))
        << testing::PrintToString(runs) << " " << text;
  }
}

TEST(LineSolverTest, AgreesWithTheTableSolverOnLongLines) {
  // Past what trying every filling can check: lines across several words
  // of the bit tables (band and positions beyond 64 and 128), long runs
  // and many short ones, against the solver that fills its tables one
  // entry at a time.
  Rng rng(20261213u);
  LineSolver solver;
  for (int round = 0; round < 3000; ++round) {
    const std::size_t n = 1 + rng() % 300;
    std::vector<Cell> filling(n);
    const uint32_t density = 5 + rng() % 90;
    const uint32_t stickiness = rng() % 95;
    for (std::size_t i = 0; i < n; ++i) {
      const bool keep = i > 0 && rng() % 100 < stickiness;
      filling[i] = keep ? filling[i - 1] : (rng() % 100 < density ? Cell::Filled : Cell::Empty);
    }
    std::vector<int32_t> runs = RunLengths(filling);
    // Sometimes clues that do not match the filling, to reach
    // contradictions deep in the tables.
    if (!runs.empty() && rng() % 8 == 0) runs[rng() % runs.size()] += 1;
    const uint32_t knownShare = rng() % 90;
    std::vector<CellState> line(n);
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t roll = rng() % 100;
      const bool filled = (filling[i] == Cell::Filled) != (roll < 1);
      line[i] = roll >= knownShare ? CellState::Unknown : filled ? CellState::Filled : CellState::Empty;
    }
    std::vector<CellState> expected = line;
    const LineOutcome expectedOutcome = ReferenceSolveLine(runs, expected);
    std::vector<CellState> actual = line;
    ASSERT_EQ(solver.Solve(runs, actual), expectedOutcome) << testing::PrintToString(runs) << " " << TextFromLine(line);
    ASSERT_EQ(TextFromLine(actual), TextFromLine(expected))
        << testing::PrintToString(runs) << " " << TextFromLine(line);
  }
}

TEST(LineSolverTest, ALineTooLargeForTheTablesIsSkippedUnlessEveryCellIsKnown) {
  LineSolver small(8);
  std::vector<CellState> line = LineFromText("??????????");
  EXPECT_EQ(small.Solve(std::vector<int32_t>{1, 1}, line), LineOutcome::Skipped);
  EXPECT_EQ(TextFromLine(line), "??????????");
  // Known lines are checked without tables, and lines without runs too.
  line = LineFromText("#.#.......");
  EXPECT_EQ(small.Solve(std::vector<int32_t>{1, 1}, line), LineOutcome::Consistent);
  EXPECT_EQ(small.Solve(std::vector<int32_t>{2}, line), LineOutcome::Contradiction);
  line = LineFromText("??????????");
  EXPECT_EQ(small.Solve(std::vector<int32_t>{}, line), LineOutcome::Consistent);
  EXPECT_EQ(TextFromLine(line), "..........");
  // A run too long for the line is a contradiction before any table.
  line = LineFromText("??????????");
  EXPECT_EQ(small.Solve(std::vector<int32_t>{11}, line), LineOutcome::Contradiction);
}

TEST(LineSolverTest, ALongLineWithManyRuns) {
  // 250 runs of 2 need 749 cells: with exactly that many there is no
  // freedom; with one cell more each run can move by one, which fixes its
  // second cell only.
  LineSolver solver;
  const std::vector<int32_t> runs(250, 2);
  std::vector<CellState> tight(749, CellState::Unknown);
  ASSERT_EQ(solver.Solve(runs, tight), LineOutcome::Consistent);
  for (std::size_t i = 0; i < tight.size(); ++i)
    ASSERT_EQ(tight[i], i % 3 == 2 ? CellState::Empty : CellState::Filled) << i;
  std::vector<CellState> looser(750, CellState::Unknown);
  ASSERT_EQ(solver.Solve(runs, looser), LineOutcome::Consistent);
  for (std::size_t j = 0; j < 250; ++j) {
    ASSERT_EQ(looser[3 * j], CellState::Unknown) << j;
    ASSERT_EQ(looser[3 * j + 1], CellState::Filled) << j;
    ASSERT_EQ(looser[3 * j + 2], CellState::Unknown) << j;
  }
  std::vector<CellState> tooShort(748, CellState::Unknown);
  EXPECT_EQ(solver.Solve(runs, tooShort), LineOutcome::Contradiction);
}

}  // namespace
