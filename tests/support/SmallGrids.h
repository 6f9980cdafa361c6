#pragma once
// Small pictures as bit lists for the solver tests: their clues, every
// picture of a shape by number, and every picture of a shape grouped by its
// clues (a group of one is a unique puzzle, a larger group a puzzle with
// several solutions).

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "solver/Clues.h"

using Bits = std::vector<uint8_t>;
using Grids = std::vector<Bits>;
using ClueKey = std::pair<std::vector<RunList>, std::vector<RunList>>;

inline PuzzleClues CluesOf(int32_t width, int32_t height, const Bits& bits) {
  CellGrid cells{width, height, {}};
  for (const uint8_t bit : bits) cells.Values.push_back(bit);
  return CluesFromCells(cells);
}

// The picture of `count` cells whose cell i is bit i of `code`.
inline Bits BitsOfCode(int32_t count, uint32_t code) {
  Bits bits(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) bits[static_cast<std::size_t>(i)] = (code >> i) & 1u ? 1 : 0;
  return bits;
}

inline std::map<ClueKey, Grids> GroupsOfEveryGrid(int32_t width, int32_t height) {
  std::map<ClueKey, Grids> groups;
  const int32_t count = width * height;
  for (uint32_t code = 0; code < (1u << count); ++code) {
    Bits bits = BitsOfCode(count, code);
    PuzzleClues clues = CluesOf(width, height, bits);
    groups[{std::move(clues.Rows), std::move(clues.Columns)}].push_back(std::move(bits));
  }
  return groups;
}
