#pragma once
// Pieces the solver and repair benchmarks share: random grids from the
// tests' fixed-state random numbers, a drawing of plain shapes, and a check that stops a benchmark
// whose result is wrong before its time counts.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "solver/Cell.h"
#include "support/Rng.h"

inline void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// A size × size grid with about `percentFilled` % of its cells filled.
inline PictureCells RandomCells(Rng& rng, int32_t size, uint32_t percentFilled) {
  PictureCells cells{size, size, {}};
  cells.Values.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (Cell& cell : cells.Values) cell = rng() % 100 < percentFilled ? Cell::Filled : Cell::Empty;
  return cells;
}

// A drawing such as puzzle makers use: a ring, a bar and a triangle on a
// plain ground.
inline PictureCells ShapesCells(int32_t size) {
  PictureCells cells{size, size, {}};
  cells.Values.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), Cell::Empty);
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const int32_t dx = x - size / 3, dy = y - size / 2;
      const int32_t r2 = dx * dx + dy * dy;
      const bool ring = r2 <= (size / 4) * (size / 4) && r2 >= (size / 8) * (size / 8);
      const bool bar = x > size * 2 / 3 && x < size * 2 / 3 + 4 && y > 2 && y < size - 3;
      const bool triangle = y > size * 3 / 4 && x > size / 2 && x - size / 2 < y - size * 3 / 4;
      cells.Values[static_cast<std::size_t>(x + y * size)] = ring || bar || triangle ? Cell::Filled : Cell::Empty;
    }
  }
  return cells;
}
