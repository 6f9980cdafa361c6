// The line memo's table, and how the search reads a line's known cells
// into the memo's key and replays a remembered result.

#include "solver/LineMemo.h"

#include <bit>

#include "core/Checked.h"
#include "solver/SearchState.h"

namespace {

// Entries of the line memo: 128 for each cell, as a power of two, from 256
// to 2^17 (4 MB), so that small puzzles do not pay for a large memo.
std::size_t LineMemoSize(int32_t cellCount) {
  std::size_t size = 256;
  while (size < ToSize(cellCount) * 128 && size < (std::size_t{1} << 17)) size *= 2;
  return size;
}

uint64_t MixLineKey(uint64_t filled, uint64_t empty, int32_t line) {
  uint64_t h = filled * 0x9E3779B97F4A7C15u ^ (empty + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu ^
               static_cast<uint64_t>(static_cast<uint32_t>(line)) * 0x165667B19E3779F9u;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 32;
  return h;
}

}  // namespace

void LineMemoTable::Enable(int32_t cellCount) { Entries.resize(LineMemoSize(cellCount)); }

LineMemo& LineMemoTable::SlotFor(const LineMasks& masks, int32_t line) {
  return Entries[MixLineKey(masks.Filled, masks.Empty, line) & (Entries.size() - 1)];
}

namespace puzzle_search {

// Most lines are found in the memo: the masks alone are read first, and
// the line is copied out only when it must be solved.
LineMasks Search::MasksOfLine(const LineCells& cells) const {
  LineMasks masks;
  for (std::size_t i = 0; i < cells.Length; ++i) {
    const CellState value = Cells[cells.First + i * cells.Step];
    masks.Filled |= uint64_t{value == CellState::Filled} << i;
    masks.Empty |= uint64_t{value == CellState::Empty} << i;
  }
  return masks;
}

// A remembered result, as line solving would have given it: false on a
// contradiction; otherwise sets the cells it set that are open now, in the
// order of the line, visiting only those cells.
bool Search::ReplayMemo(const LineMemo& entry, const LineCells& cells, int32_t line) {
  Work += cells.Length;
  if (MemoContradiction(entry)) return false;
  uint64_t gained = MemoGained(entry);
  while (gained != 0) {
    const auto i = static_cast<std::size_t>(std::countr_zero(gained));
    gained &= gained - 1;
    const CellState value = (entry.GainedEmpty >> i & 1) != 0 ? CellState::Empty : CellState::Filled;
    Assign(static_cast<int32_t>(cells.First + i * cells.Step), value, line);
  }
  return true;
}

}  // namespace puzzle_search
