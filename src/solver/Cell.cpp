// CellsFromGrid: velmora's 32-bit cells as the checker's.

#include "solver/Cell.h"

#include <algorithm>

#include "core/Checked.h"

PictureCells CellsFromGrid(const CellGrid& grid) {
  if (ToSize(CheckedMul(grid.Width, grid.Height)) != grid.Values.size()) FailIndex();
  PictureCells cells;
  cells.Width = grid.Width;
  cells.Height = grid.Height;
  cells.Values.resize(grid.Values.size());
  std::transform(grid.Values.begin(), grid.Values.end(), cells.Values.begin(),
                 [](int32_t value) { return IsFilledCell(value) ? Cell::Filled : Cell::Empty; });
  return cells;
}
