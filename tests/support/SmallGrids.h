#pragma once
// Small pictures as lists of cells for the solver tests: their clues, every
// picture of a shape by number, and every picture of a shape grouped by its
// clues (a group of one is a unique puzzle, a larger group a puzzle with
// several solutions).

#include <cstdint>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "solver/Cell.h"
#include "solver/Clues.h"

using Bits = std::vector<Cell>;

// A picture drawn as rows of text, '#' a filled cell and anything else an
// empty one.
inline PictureCells Grid(const std::vector<std::string>& rows) {
  PictureCells cells{static_cast<int32_t>(rows.front().size()), static_cast<int32_t>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (const char c : row) cells.Values.push_back(c == '#' ? Cell::Filled : Cell::Empty);
  }
  return cells;
}
using Grids = std::vector<Bits>;
using ClueKey = std::pair<std::vector<RunList>, std::vector<RunList>>;

// A cell as the tests' messages show it: '#' filled, '.' empty.
inline void PrintTo(Cell cell, std::ostream* out) { *out << (cell == Cell::Filled ? '#' : '.'); }

// A picture written out in a table of cases: 1 for a filled cell, 0 for an
// empty one.
inline Bits BitsOf(const std::vector<int>& digits) {
  Bits bits;
  for (const int digit : digits) bits.push_back(digit == 1 ? Cell::Filled : Cell::Empty);
  return bits;
}

inline PuzzleClues CluesOf(int32_t width, int32_t height, const Bits& bits) {
  return CluesFromCells(PictureCells{width, height, bits});
}

inline PuzzleClues CluesOf(int32_t width, int32_t height, std::initializer_list<int> digits) {
  return CluesOf(width, height, BitsOf(digits));
}

// The picture of `count` cells whose cell i is bit i of `code`.
inline Bits BitsOfCode(int32_t count, uint32_t code) {
  Bits bits(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) bits[static_cast<std::size_t>(i)] = (code >> i) & 1u ? Cell::Filled : Cell::Empty;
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
