// The clues as numbers: the runs of a line of cells, of every row and
// column of a grid, and the check that a solution gives them.

#include "solver/Clues.h"

RunList RunLengths(std::span<const Cell> line) {
  RunList runs;
  int32_t run = 0;
  for (const Cell cell : line) {
    if (cell == Cell::Filled) {
      run = CheckedAdd(run, 1);
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

PuzzleClues CluesFromCells(const PictureCells& cells) {
  PuzzleClues clues;
  clues.Width = cells.Width;
  clues.Height = cells.Height;
  if (ToSize(CheckedMul(cells.Width, cells.Height)) != cells.Values.size()) FailIndex();
  clues.Rows.resize(ToSize(cells.Height));
  clues.Columns.resize(ToSize(cells.Width));
  for (int32_t y = 0; y < cells.Height; ++y) clues.Rows[ToSize(y)] = RunLengths(GridRow(cells, y));
  // Columns all at once, one run counter each, walking the grid in memory order.
  std::vector<int32_t> runs(ToSize(cells.Width), 0);
  for (int32_t y = 0; y < cells.Height; ++y) {
    const std::span<const Cell> row = GridRow(cells, y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      if (row[x] == Cell::Filled) {
        runs[x] = CheckedAdd(runs[x], 1);
      } else if (runs[x] > 0) {
        clues.Columns[x].push_back(runs[x]);
        runs[x] = 0;
      }
    }
  }
  for (std::size_t x = 0; x < runs.size(); ++x) {
    if (runs[x] > 0) clues.Columns[x].push_back(runs[x]);
  }
  return clues;
}

bool SatisfiesClues(const PuzzleClues& clues, std::span<const Cell> solution) {
  const std::size_t width = ToSize(clues.Width);
  const std::size_t height = ToSize(clues.Height);
  if (solution.size() != width * height || clues.Rows.size() != height || clues.Columns.size() != width) return false;
  for (std::size_t y = 0; y < height; ++y) {
    if (RunLengths(solution.subspan(y * width, width)) != clues.Rows[y]) return false;
  }
  std::vector<Cell> column(height);
  for (std::size_t x = 0; x < width; ++x) {
    for (std::size_t y = 0; y < height; ++y) column[y] = solution[x + y * width];
    if (RunLengths(column) != clues.Columns[x]) return false;
  }
  return true;
}
