#pragma once
// velmora-check's one cell type: a cell of a picture as the checker sees
// it, of a solution, of a repaired picture, as the clues count it. velmora's
// own stages hand cells on as a CellGrid (puzzle/Grids.h) of 32-bit values;
// CellsFromGrid is the one place where those become these.

#include <cstdint>
#include <vector>

#include "puzzle/Grids.h"

enum class Cell : uint8_t { Empty, Filled };

// The other value of a cell: what changing it makes it.
inline constexpr Cell Flipped(Cell cell) { return cell == Cell::Filled ? Cell::Empty : Cell::Filled; }

// The cells of a picture, a solution or a repair: Width × Height, row-major,
// row 0 the top row (the shape and index of the PixelGrid and CellGrid they
// come from).
struct PictureCells {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<Cell> Values;
};

// velmora's cells as the checker's: filled where IsFilledCell says so (the
// rule the page's clues follow), empty everywhere else.
PictureCells CellsFromGrid(const CellGrid& grid);
