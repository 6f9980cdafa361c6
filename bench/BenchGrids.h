#pragma once
// Pieces the solver and repair benchmarks share: random grids from the
// tests' fixed-state random numbers, and a check that stops a benchmark
// whose result is wrong before its time counts.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "puzzle/Grids.h"
#include "support/Rng.h"

inline void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

// A size × size grid with about `percentFilled` % of its cells filled.
inline CellGrid RandomCells(Rng& rng, int32_t size, uint32_t percentFilled) {
  CellGrid cells{size, size, {}};
  cells.Values.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int32_t& cell : cells.Values) cell = rng() % 100 < percentFilled ? 1 : 0;
  return cells;
}
