#pragma once
// The exact line solver: given one line's runs and what is known of its
// cells, finds every cell on which all placements of the runs agree.
//
// Two tables over (run index, start offset) answer "can the first j runs
// fit in the line's first i cells?" (forward) and "can runs j... fit in the
// cells from i on?" (backward). A cell can be empty when some split point
// through it works both ways, and can be filled when some run can start at
// a place covering it with both sides working. Only the band of positions
// where run j can start at all (its left-most to its right-most start) is
// stored, one bit per position, and each table row is worked out 64
// positions at a time with word operations, so time and memory are
// (runs + 1) × (free cells + 1) / 64 words plus the line's length.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What is known of a cell while solving: the solver's working state. A
// solution, once every cell is known, is given in Cell (solver/Cell.h).
enum class CellState : uint8_t { Unknown, Filled, Empty };

enum class LineOutcome {
  Consistent,     // the line may have gained cells; no contradiction
  Contradiction,  // no placement of the runs fits what is known
  Skipped,        // too large for the memory allowance; nothing learnt
};

class LineSolver {
 public:
  // Tables larger than this many entries each are not built: such a line is
  // left to its crossing lines (and checked once every cell is known).
  static constexpr std::size_t DefaultTableLimit = std::size_t{1} << 25;

  explicit LineSolver(std::size_t tableLimit = DefaultTableLimit) : TableLimit(tableLimit) {}

  // Sets every cell of `line` that all placements of `runs` consistent with
  // the known cells agree on. On Contradiction the line is left as it was.
  LineOutcome Solve(std::span<const int32_t> runs, std::span<CellState> line);

  // The work of the last call, in table entries plus cells: a measure of
  // time for callers that watch a deadline.
  std::size_t LastWork() const { return LastSolveWork; }

 private:
  LineOutcome SolveKnownLine(std::span<const int32_t> runs, std::span<const CellState> line);
  static std::optional<std::size_t> BandOf(std::span<const int32_t> runs, std::size_t length);
  LineOutcome SolveOpenPart(std::span<const int32_t> runs, std::span<CellState> line);
  void PrepareCellMasks(std::span<const CellState> line, std::span<const int32_t> runs);
  uint64_t RunFitsAt(int32_t length, std::size_t position) const;
  bool FillForward(std::span<const int32_t> runs, std::size_t slack);
  void FillBackward(std::span<const int32_t> runs, std::size_t slack);
  void GatherCellValues(std::span<const int32_t> runs);
  LineOutcome SettleCells(std::span<CellState> line) const;

  std::size_t TableLimit;
  std::size_t LastSolveWork = 0;
  std::size_t RowWords = 0;  // words of one table row: the band's bits
  // By position in the line, bit p + 1 for cell p (bit 0 is the cell before
  // the line, and the cells past its end are padding): which cells may be
  // empty, which may be filled, and which runs of cells of each power of
  // two length may all be filled (RunsOfPower[t], from each start).
  std::vector<uint64_t> MayBeEmpty;
  std::vector<std::vector<uint64_t>> RunsOfPower;
  std::vector<uint64_t> CanEmpty;
  std::vector<uint64_t> CanFill;
  std::vector<uint64_t> Starts;
  std::vector<uint64_t> Forward;
  std::vector<uint64_t> Backward;
  std::vector<uint64_t> RunSeeds;
  std::vector<std::size_t> RunStart;
  std::vector<int32_t> EdgeRuns;  // the runs of known cells: a known line, or one end of it
};
