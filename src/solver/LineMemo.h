#pragma once
// The line memo: the results of line logic on short lines, by the line and
// its known cells. Probing meets the same line in the same state again and
// again; a result found here costs a lookup instead of a line solve.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solver/LineSolver.h"

// A line's known cells, a bit per cell: the memo's key.
struct LineMasks {
  uint64_t Filled = 0;
  uint64_t Empty = 0;
};

// A remembered line result in three bit masks, so that an entry takes 32
// bytes and never straddles two cache lines: most lookups miss the cache,
// and the memo is read far more often than the line solver runs. A cell
// the line had filled has its FilledOrGained bit; one it had empty its
// EmptyOrGained bit; one line solving set has both, and its GainedEmpty bit
// when set empty. A GainedEmpty bit elsewhere marks a contradiction.
struct alignas(32) LineMemo {
  uint64_t FilledOrGained = 0;
  uint64_t EmptyOrGained = 0;
  uint64_t GainedEmpty = 0;
  int32_t Line = -1;
};

// Whether `entry` is the result for `line` with the known cells `masks`.
inline bool MemoHolds(const LineMemo& entry, const LineMasks& masks, int32_t line) {
  return entry.Line == line && (entry.FilledOrGained & ~entry.EmptyOrGained) == masks.Filled &&
         (entry.EmptyOrGained & ~entry.FilledOrGained) == masks.Empty;
}

// The cells line solving set.
inline uint64_t MemoGained(const LineMemo& entry) { return entry.FilledOrGained & entry.EmptyOrGained; }

inline bool MemoContradiction(const LineMemo& entry) { return (entry.GainedEmpty & ~MemoGained(entry)) != 0; }

// A new entry for `line` with the known cells `masks`: the line solver's
// verdict, the cells it set still to note (NoteGained).
inline LineMemo MemoOfLine(const LineMasks& masks, int32_t line, LineOutcome outcome) {
  const uint64_t contradiction = outcome == LineOutcome::Contradiction ? ~uint64_t{0} : 0;
  return LineMemo{masks.Filled, masks.Empty, contradiction, line};
}

// Notes that line solving set cell `i` of the entry's line to `value`.
inline void NoteGained(LineMemo& entry, std::size_t i, CellState value) {
  entry.FilledOrGained |= uint64_t{1} << i;
  entry.EmptyOrGained |= uint64_t{1} << i;
  if (value == CellState::Empty) entry.GainedEmpty |= uint64_t{1} << i;
}

// A table of entries, each line state in the one slot its hash picks: a
// newer result takes the slot of an older one.
class LineMemoTable {
 public:
  // The longest line the memo takes: one bit per cell in a word.
  static constexpr std::size_t LongestLine = 64;

  bool Enabled() const { return !Entries.empty(); }

  // Makes the table: 128 entries for each cell, as a power of two, from
  // 256 to 2^17 (4 MB), so that small puzzles do not pay for a large memo.
  void Enable(int32_t cellCount) {
    std::size_t size = 256;
    while (size < static_cast<std::size_t>(cellCount) * 128 && size < (std::size_t{1} << 17)) size *= 2;
    Entries.resize(size);
  }

  // The slot of `line` with the known cells `masks`: its result, when
  // MemoHolds, or the place to keep it. Inline, as the lookup is on the
  // path of nearly every line solve.
  LineMemo& SlotFor(const LineMasks& masks, int32_t line) {
    return Entries[MixKey(masks, line) & (Entries.size() - 1)];
  }

 private:
  static uint64_t MixKey(const LineMasks& masks, int32_t line) {
    uint64_t h = masks.Filled * 0x9E3779B97F4A7C15u ^ (masks.Empty + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu ^
                 static_cast<uint64_t>(static_cast<uint32_t>(line)) * 0x165667B19E3779F9u;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9u;
    h ^= h >> 32;
    return h;
  }

  std::vector<LineMemo> Entries;
};
