#pragma once
// The clues of a puzzle as numbers: the run lengths of every row and column.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/Cell.h"

// One line's clue: the lengths of its runs in scan order; empty for a line
// without a filled cell.
using RunList = std::vector<int32_t>;

struct PuzzleClues {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<RunList> Rows;     // index 0 = top row, each read left to right
  std::vector<RunList> Columns;  // index 0 = left column, each read top down
};

// The runs of `line`: its maximal stretches of filled cells.
RunList RunLengths(std::span<const Cell> line);

// Every row's and column's runs of `cells`.
PuzzleClues CluesFromCells(const PictureCells& cells);

// True when the cells `solution` (Width × Height, row-major) give exactly
// the clues `clues`.
bool SatisfiesClues(const PuzzleClues& clues, std::span<const Cell> solution);

// The cells a line of `length` cells has to spare when `runs` stand packed
// to its left, one empty cell between two runs: how far the last run can
// move right. None when the runs do not fit in the line (their lengths and
// the gaps between them add up to more than `length`) or a run is not
// positive. Inline: the line solver asks on every line it solves.
inline std::optional<std::size_t> LineSlack(std::span<const int32_t> runs, std::size_t length) {
  if (runs.empty()) return length;
  // The cells the runs take, each with the empty cell after it (past the
  // line's end for the last run).
  std::size_t need = 0;
  for (const int32_t run : runs) {
    if (run <= 0) return std::nullopt;
    need += static_cast<std::size_t>(run) + 1;
    if (need > length + 1) return std::nullopt;
  }
  return length + 1 - need;
}

// Whether `runs` fit in a line of `length` cells (see LineSlack).
inline bool RunsFitLine(std::span<const int32_t> runs, std::size_t length) {
  return LineSlack(runs, length).has_value();
}
