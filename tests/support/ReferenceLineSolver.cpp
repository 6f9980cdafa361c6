#include "support/ReferenceLineSolver.h"

#include <algorithm>
#include <vector>

#include "solver/Clues.h"

// The line solver as it first was: byte tables over (run, start) filled
// one entry at a time. Slow, but plain enough to check the bit-parallel
// solver against on lines too long for trying every filling.

namespace {

LineOutcome CheckKnownLine(std::span<const int32_t> runs, std::span<const CellState> line) {
  // Every cell known: the line's own runs must be the clue.
  std::vector<Cell> filling;
  for (const CellState cell : line) filling.push_back(cell == CellState::Filled ? Cell::Filled : Cell::Empty);
  const RunList own = RunLengths(filling);
  return std::ranges::equal(own, runs) ? LineOutcome::Consistent : LineOutcome::Contradiction;
}

}  // namespace

LineOutcome ReferenceSolveLine(std::span<const int32_t> runs, std::span<CellState> line) {
  std::vector<uint8_t> Forward, Backward, CanEmpty;
  std::vector<int32_t> EmptyBefore, FillCover, RunStart;
  std::vector<CellState> Settled;
  const std::size_t n = line.size();
  const std::size_t k = runs.size();

  // Counts of empty cells before each position, 0 to n: a run never
  // reaches past the line's end, and the cell past it (always empty, which
  // ends the last run) is mayBeEmpty's.
  EmptyBefore.assign(n + 1, 0);
  int32_t filled = 0;
  int32_t empty = 0;
  for (std::size_t i = 0; i < n; ++i) {
    EmptyBefore[i] = empty;
    if (line[i] == CellState::Filled) ++filled;
    if (line[i] == CellState::Empty) ++empty;
  }
  EmptyBefore[n] = empty;
  if (static_cast<std::size_t>(filled) + static_cast<std::size_t>(empty) == n) return CheckKnownLine(runs, line);

  if (k == 0) {
    if (filled > 0) return LineOutcome::Contradiction;
    for (CellState& cell : line) cell = CellState::Empty;
    return LineOutcome::Consistent;
  }

  // RunStart[j]: the left-most start of run j, each run followed by one
  // empty cell; RunStart[k] is the length the runs need plus one.
  RunStart.resize(k + 1);
  std::size_t need = 0;
  for (std::size_t j = 0; j < k; ++j) {
    RunStart[j] = static_cast<int32_t>(need);
    if (runs[j] <= 0) return LineOutcome::Contradiction;
    need += static_cast<std::size_t>(runs[j]) + 1;
    if (need > n + 1) return LineOutcome::Contradiction;
  }
  RunStart[k] = static_cast<int32_t>(need);
  const std::size_t slack = n + 1 - need;  // free cells: how far each run can move right
  const std::size_t band = slack + 1;
  const std::size_t entries = (k + 1) * band;

  const auto startOf = [&](std::size_t j) { return static_cast<std::size_t>(RunStart[j]); };
  // Cell i may be empty (i == n: the cell past the end, always empty).
  const auto mayBeEmpty = [&](std::size_t i) { return i >= n || line[i] != CellState::Filled; };
  // Cells [a, b) may all be filled / may all be empty.
  const auto mayFill = [&](std::size_t a, std::size_t b) { return EmptyBefore[b] == EmptyBefore[a]; };

  // Forward[j * band + d]: the cells before i = startOf(j) + d hold runs
  // 0..j-1 exactly, and cell i - 1 (when there is one) is empty.
  Forward.assign(entries, 0);
  for (std::size_t j = 0; j <= k; ++j) {
    uint8_t* row = Forward.data() + j * band;
    const uint8_t* previous = j > 0 ? Forward.data() + (j - 1) * band : nullptr;
    const std::size_t base = startOf(j);
    for (std::size_t d = 0; d < band; ++d) {
      const std::size_t i = base + d;
      bool can = false;
      if (j == 0 && d == 0) {
        can = true;
      } else if (i > 0 && mayBeEmpty(i - 1)) {
        // Cell i - 1 is a gap after a shorter prefix, or ends run j - 1.
        if (d > 0 && row[d - 1] != 0) can = true;
        if (!can && previous != nullptr && previous[d] != 0) {
          const std::size_t runFirst = startOf(j - 1) + d;
          can = mayFill(runFirst, i - 1);
        }
      }
      row[d] = can ? 1 : 0;
    }
  }
  if (Forward[k * band + slack] == 0) return LineOutcome::Contradiction;

  // Backward[j * band + d]: the cells from i = startOf(j) + d to the cell
  // past the end hold runs j..k-1 exactly.
  Backward.assign(entries, 0);
  for (std::size_t jj = k + 1; jj-- > 0;) {
    uint8_t* row = Backward.data() + jj * band;
    const uint8_t* next = jj < k ? Backward.data() + (jj + 1) * band : nullptr;
    const std::size_t base = startOf(jj);
    for (std::size_t dd = band; dd-- > 0;) {
      const std::size_t i = base + dd;
      bool can = false;
      if (jj == k && dd == slack) {
        can = true;
      } else {
        if (dd < slack && mayBeEmpty(i) && row[dd + 1] != 0) can = true;
        if (!can && next != nullptr && next[dd] != 0) {
          const std::size_t end = i + static_cast<std::size_t>(runs[jj]);
          can = mayFill(i, end) && mayBeEmpty(end);
        }
      }
      row[dd] = can ? 1 : 0;
    }
  }

  // Gather what each cell can be.
  CanEmpty.assign(n, 0);
  FillCover.assign(n + 1, 0);
  for (std::size_t j = 0; j <= k; ++j) {
    const uint8_t* forwardRow = Forward.data() + j * band;
    const uint8_t* backwardRow = Backward.data() + j * band;
    const uint8_t* backwardNext = j < k ? Backward.data() + (j + 1) * band : nullptr;
    const std::size_t base = startOf(j);
    for (std::size_t d = 0; d < band; ++d) {
      if (forwardRow[d] == 0) continue;
      const std::size_t i = base + d;
      if (i > 0 && i <= n && backwardRow[d] != 0) CanEmpty[i - 1] = 1;
      if (backwardNext != nullptr && backwardNext[d] != 0) {
        const std::size_t end = i + static_cast<std::size_t>(runs[j]);
        if (mayFill(i, end) && mayBeEmpty(end)) {
          ++FillCover[i];
          --FillCover[end];
        }
      }
    }
  }

  // The line changes only once every cell has a possible value.
  Settled.resize(n);
  int32_t cover = 0;
  for (std::size_t i = 0; i < n; ++i) {
    cover += FillCover[i];
    const bool canFill = cover > 0;
    const bool canBeEmpty = CanEmpty[i] != 0;
    if (!canFill && !canBeEmpty) return LineOutcome::Contradiction;
    Settled[i] = canFill && canBeEmpty ? line[i] : (canFill ? CellState::Filled : CellState::Empty);
  }
  for (std::size_t i = 0; i < n; ++i) line[i] = Settled[i];
  return LineOutcome::Consistent;
}
