#include "solver/Clues.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>

#include "puzzle/BuildClues.h"
#include "settings/PageSettings.h"
#include "support/ReferenceLineSolver.h"
#include "support/Rng.h"
#include "support/SmallGrids.h"

namespace {

// The page's clue text for `runs`, as BuildClues writes it with " " between
// numbers.
std::u16string ClueText(const RunList& runs) {
  if (runs.empty()) return u"&nbsp";
  std::u16string text;
  for (const int32_t run : runs) {
    if (!text.empty()) text += u' ';
    for (const char digit : std::to_string(run)) text += static_cast<char16_t>(digit);
  }
  return text;
}

TEST(SolverCluesTest, RunLengthsOfOneLine) {
  struct Case {
    std::vector<int32_t> Cells;
    RunList Runs;
  };
  const Case cases[] = {
      {{}, {}},
      {{0}, {}},
      {{1}, {1}},
      {{1, 1, 0, 1}, {2, 1}},
      {{0, 0, 0, 0}, {}},
      {{1, 0, 1, 0, 1}, {1, 1, 1}},
      {{2, 1, -1, 1, 1}, {1, 2}},  // only the value 1 is filled
      {{0, 1, 1, 1, 0}, {3}},
      {std::vector<int32_t>(40, 1), {40}},
  };
  for (const Case& c : cases) {
    // The line as a row of velmora's cells, then as the checker's.
    const CellGrid row{static_cast<int32_t>(c.Cells.size()), 1, c.Cells};
    const PictureCells cells = CellsFromGrid(row);
    EXPECT_EQ(RunLengths(cells.Values), c.Runs) << testing::PrintToString(c.Cells);
    EXPECT_EQ(CluesFromCells(cells).Rows, std::vector<RunList>{c.Runs}) << testing::PrintToString(c.Cells);
  }
}

TEST(SolverCellTest, VelmorasCellsBecomeTheCheckersByTheRuleOfTheClues) {
  // Only the value 1 is filled, as BuildClues counts it; the shape and the
  // index stay.
  const CellGrid grid{3, 2, {1, 0, 2, -1, 1, 0}};
  const PictureCells cells = CellsFromGrid(grid);
  EXPECT_EQ(cells.Width, 3);
  EXPECT_EQ(cells.Height, 2);
  EXPECT_EQ(cells.Values, BitsOf({1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(CellsFromGrid(CellGrid{}).Values, Bits{});
}

TEST(SolverCellDeathTest, AGridWhoseValuesDoNotMatchItsShapeEndsTheRun) {
  const CellGrid broken{3, 2, {1, 0}};
  EXPECT_EXIT(CellsFromGrid(broken), testing::ExitedWithCode(3), "index out of range");
}

TEST(SolverCluesTest, MirrorsTheCluesOfThePage) {
  PageSettings.SplitRowChar = u" ";
  PageSettings.SplitColChar = u" ";
  Rng rng(77u);
  for (int round = 0; round < 300; ++round) {
    CellGrid cells;
    cells.Width = static_cast<int32_t>(1 + rng() % 23);
    cells.Height = static_cast<int32_t>(1 + rng() % 23);
    const uint32_t density = rng() % 101;
    for (int32_t i = 0; i < cells.Width * cells.Height; ++i) {
      // Mostly 0 and 1, now and then a value the page treats as empty.
      const uint32_t roll = rng() % 100;
      cells.Values.push_back(roll < 3 ? 2 : roll < 5 ? -1 : (rng() % 100 < density ? 1 : 0));
    }
    const PuzzleClues clues = CluesFromCells(CellsFromGrid(cells));
    ClueList rows, columns;
    BuildClues(cells, rows, columns);
    ASSERT_EQ(clues.Width, cells.Width);
    ASSERT_EQ(clues.Height, cells.Height);
    ASSERT_EQ(clues.Rows.size(), rows.size());
    ASSERT_EQ(clues.Columns.size(), columns.size());
    for (std::size_t y = 0; y < rows.size(); ++y) ASSERT_EQ(ClueText(clues.Rows[y]), rows[y]) << y;
    for (std::size_t x = 0; x < columns.size(); ++x) ASSERT_EQ(ClueText(clues.Columns[x]), columns[x]) << x;
  }
}

TEST(SolverCluesTest, SatisfiesCluesChecksEveryLine) {
  const Bits cells = BitsOf({1, 0, 1, 0, 1, 1});
  const PuzzleClues clues = CluesOf(3, 2, cells);
  EXPECT_EQ(clues.Rows, (std::vector<RunList>{{1, 1}, {2}}));
  EXPECT_EQ(clues.Columns, (std::vector<RunList>{{1}, {1}, {2}}));
  EXPECT_TRUE(SatisfiesClues(clues, cells));
  const std::vector<std::vector<int>> wrong = {
      {0, 1, 1, 1, 0, 1},  // rows wrong
      {1, 0, 1, 1, 1, 0},  // rows right, columns 0 and 2 wrong
      {1, 0, 1, 0, 1},     // too short
      {1, 0, 1, 0, 1, 1, 0},
  };
  for (const auto& grid : wrong) EXPECT_FALSE(SatisfiesClues(clues, BitsOf(grid))) << testing::PrintToString(grid);
}

TEST(SolverCluesTest, LineSlackIsWhatThePackedRunsLeaveOver) {
  struct Case {
    RunList Runs;
    std::size_t Length;
    std::optional<std::size_t> Slack;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{}, 5, 5},
      {{5}, 5, 0},
      {{5}, 4, std::nullopt},
      {{2, 2}, 5, 0},
      {{2, 2}, 4, std::nullopt},
      {{1, 1, 1}, 7, 2},
      {{0}, 5, std::nullopt},  // a run must be positive
      {{-1}, 5, std::nullopt},
      {{3, 0, 1}, 9, std::nullopt},
      {{std::numeric_limits<int32_t>::max()}, 10, std::nullopt},
      {{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}, 10, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineSlack(c.Runs, c.Length), c.Slack) << ::testing::PrintToString(c.Runs) << " in " << c.Length;
    EXPECT_EQ(RunsFitLine(c.Runs, c.Length), c.Slack.has_value());
  }
}

// Every list of up to four runs of 1 to 4 cells, in lines of 0 to 14
// cells: the runs fit exactly when an open line has a placement of them.
TEST(SolverCluesTest, RunsFitWhenAnOpenLineHasAPlacement) {
  std::vector<RunList> lists{{}};
  for (std::size_t first = 0; first < lists.size(); ++first) {
    if (lists[first].size() == 4) continue;
    for (int32_t run = 1; run <= 4; ++run) {
      RunList longer = lists[first];
      longer.push_back(run);
      lists.push_back(longer);
    }
  }
  for (const RunList& runs : lists) {
    for (std::size_t length = 0; length <= 14; ++length) {
      std::vector<CellState> line(length, CellState::Unknown);
      const bool placed = ReferenceSolveLine(runs, line) == LineOutcome::Consistent;
      EXPECT_EQ(RunsFitLine(runs, length), placed) << ::testing::PrintToString(runs) << " in " << length;
    }
  }
}

}  // namespace
