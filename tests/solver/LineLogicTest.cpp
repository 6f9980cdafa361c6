#include "solver/LineLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "solver/Solver.h"
#include "support/ReferenceLineSolver.h"
#include "support/Rng.h"
#include "support/SmallGrids.h"

namespace {

using Cells = std::vector<CellState>;

// Line logic the plain way, as an oracle: every row and column solved by
// the reference line solver, sweep after sweep, until a sweep changes
// nothing. The fixpoint of exact line logic does not depend on the order
// of the lines, so RunLineLogic must reach the same one.
bool SweepToFixpoint(const PuzzleClues& clues, Cells& cells) {
  const auto width = static_cast<std::size_t>(clues.Width);
  const auto height = static_cast<std::size_t>(clues.Height);
  Cells line;
  const auto solve = [&](const RunList& runs, std::size_t first, std::size_t step, std::size_t length) {
    line.resize(length);
    for (std::size_t i = 0; i < length; ++i) line[i] = cells[first + i * step];
    if (ReferenceSolveLine(runs, line) == LineOutcome::Contradiction) return false;
    for (std::size_t i = 0; i < length; ++i) cells[first + i * step] = line[i];
    return true;
  };
  for (Cells before; before != cells;) {
    before = cells;
    for (std::size_t y = 0; y < height; ++y) {
      if (!solve(clues.Rows[y], y * width, 1, width)) return false;
    }
    for (std::size_t x = 0; x < width; ++x) {
      if (!solve(clues.Columns[x], x, width, height)) return false;
    }
  }
  return true;
}

// RunLineLogic on `known` against the oracle: the same verdict, the same
// cells when they hold, and the cells as given when they contradict.
void ExpectSameAsSweeps(const PuzzleClues& clues, const Cells& known, const std::string& what) {
  Cells expected = known;
  const bool expectedConsistent = SweepToFixpoint(clues, expected);
  Cells cells = known;
  LineSolver lineSolver;
  ASSERT_EQ(RunLineLogic(clues, cells, lineSolver), expectedConsistent) << what;
  EXPECT_EQ(cells, expectedConsistent ? expected : known) << what;
}

Cells KnownFromBits(const Bits& bits, Rng& rng, uint32_t percentKnown) {
  Cells cells(bits.size(), CellState::Unknown);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (rng() % 100 < percentKnown) cells[i] = bits[i] == Cell::Filled ? CellState::Filled : CellState::Empty;
  }
  return cells;
}

TEST(LineLogicTest, EveryFourByThreeGridFromNothingKnown) {
  for (uint32_t code = 0; code < (1u << 12); ++code) {
    const PuzzleClues clues = CluesOf(4, 3, BitsOfCode(12, code));
    ExpectSameAsSweeps(clues, Cells(12, CellState::Unknown), "grid " + std::to_string(code));
  }
}

TEST(LineLogicTest, RandomGridsWithKnownCellsRightAndWrong) {
  Rng rng(4711);
  for (int32_t trial = 0; trial < 300; ++trial) {
    const int32_t width = 2 + static_cast<int32_t>(rng() % 12);
    const int32_t height = 2 + static_cast<int32_t>(rng() % 12);
    Bits bits(static_cast<std::size_t>(width * height));
    for (Cell& bit : bits) bit = rng() % 100 < 55 ? Cell::Filled : Cell::Empty;
    const PuzzleClues clues = CluesOf(width, height, bits);
    Cells known = KnownFromBits(bits, rng, rng() % 40);
    ExpectSameAsSweeps(clues, known, "trial " + std::to_string(trial));
    // A known cell against the picture: often a contradiction.
    const std::size_t wrong = rng() % bits.size();
    known[wrong] = bits[wrong] == Cell::Filled ? CellState::Empty : CellState::Filled;
    ExpectSameAsSweeps(clues, known, "trial " + std::to_string(trial) + " with a wrong cell");
  }
}

TEST(LineLogicTest, SettlesWhatTheSolverSolvesByLineLogicAlone) {
  Rng rng(99);
  for (int32_t trial = 0; trial < 100; ++trial) {
    Bits bits(64);
    for (Cell& bit : bits) bit = rng() % 100 < 60 ? Cell::Filled : Cell::Empty;
    const PuzzleClues clues = CluesOf(8, 8, bits);
    Cells cells(64, CellState::Unknown);
    LineSolver lineSolver;
    ASSERT_TRUE(RunLineLogic(clues, cells, lineSolver));
    const SolveResult result = SolvePuzzle(clues);
    const bool allKnown = std::find(cells.begin(), cells.end(), CellState::Unknown) == cells.end();
    EXPECT_EQ(allKnown, result.LineLogicAlone) << "trial " << trial;
    if (!allKnown) continue;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i] == CellState::Filled, result.First[i] == Cell::Filled) << "trial " << trial << " cell " << i;
    }
  }
}

TEST(LineLogicTest, CluesThatCannotBeSolvedAreAContradiction) {
  PuzzleClues clues = CluesOf(2, 2, {1, 0, 0, 1});
  clues.Rows[0] = {3};  // longer than the row
  Cells cells(4, CellState::Unknown);
  LineSolver lineSolver;
  EXPECT_FALSE(RunLineLogic(clues, cells, lineSolver));
  EXPECT_EQ(cells, Cells(4, CellState::Unknown));
}

TEST(LineLogicTest, AnEmptyGridHoldsAtOnce) {
  PuzzleClues clues;
  clues.Width = 3;
  clues.Rows = {};
  clues.Columns = {{}, {}, {}};
  Cells cells;
  LineSolver lineSolver;
  EXPECT_TRUE(RunLineLogic(clues, cells, lineSolver));
}

}  // namespace
