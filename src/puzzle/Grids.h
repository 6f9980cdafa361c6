#pragma once
// The arrays that pass between the stages of a run.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Checked.h"

// The picture: Width × Height values 0x00RRGGBB (blue in bits 0–7, green
// 8–15, red 16–23, bits 24–31 zero). Element (x, y) is at x + y × Width;
// y = 0 is the top row.
struct PixelGrid {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Values;
};

// One cell per pixel, same shape and index as its PixelGrid, each
// FilledCellValue or EmptyCellValue.
struct CellGrid {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<int32_t> Values;
};

// The two values a cell holds; ThresholdCells writes no other.
inline constexpr int32_t FilledCellValue = 1;
inline constexpr int32_t EmptyCellValue = 0;

// Which pixel makes a filled cell: one whose red, green and blue bytes add
// up to at most FillThreshold (a mean of at most 128); every other pixel
// makes an empty cell. The one statement of the rule: ThresholdCells
// follows it, and so does the repair's check of the picture it writes.
inline constexpr uint32_t FillThreshold = 384;
inline constexpr bool IsFilledPixel(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) <= FillThreshold;
}

// Whether a cell is filled, as the clues count it: FilledCellValue and
// nothing else. velmora-check takes cells by this rule too, when
// CellsFromGrid (solver/Cell.h) makes them its own.
inline constexpr bool IsFilledCell(int32_t cell) { return cell == FilledCellValue; }

// Whether the solution table colours a cell as filled: any value above
// EmptyCellValue. On a grid of the two values alone, as every run makes,
// this is IsFilledCell; the page has always read other values by their
// sign, and its tests keep it so.
inline constexpr bool ShowsAsFilledCell(int32_t cell) { return cell > EmptyCellValue; }

// The clue of every row (index 0 = top) or every column (0 = left): an HTML
// fragment the page carries unchanged, never empty.
using ClueList = std::vector<std::u16string>;

// Row y of a grid, as a bounds-checked view of Width elements. Loops over a
// row walk the view, so no element access can leave the grid.
template <typename Grid>
auto GridRow(Grid& grid, int32_t y) {
  using Element = std::remove_reference_t<decltype(grid.Values[0])>;
  if (y < 0 || y >= grid.Height) FailIndex();
  const std::size_t width = ToSize(grid.Width);
  return CheckedSlice(std::span<Element>(grid.Values), width * ToSize(y), width);
}

// Makes room for a Width × Height grid that is then filled a row at a time,
// top row first, by AppendGridRow. Every value is written once, so the
// grid is not cleared beforehand: a cleared picture-sized array costs a
// pass over memory of its own.
template <typename T>
void ReserveGrid(std::vector<T>& values, int32_t width, int32_t height) {
  const int32_t count = CheckedMul(width, height);
  std::vector<T> fresh;
  try {
    fresh.reserve(ToSize(count));
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  values.swap(fresh);
}

// The next row of a grid made by ReserveGrid, `width` values for the caller
// to write. The row is cleared while it is small enough to stay in the cache
// that the caller then writes it from.
template <typename T>
std::span<T> AppendGridRow(std::vector<T>& values, int32_t width) {
  const std::size_t start = values.size();
  if (values.capacity() - start < ToSize(width)) FailIndex();  // the grid is full
  values.resize(start + ToSize(width));
  return std::span<T>(values).subspan(start);
}
