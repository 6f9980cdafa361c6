#include "solver/LineSolver.h"

#include <algorithm>
#include <bit>

#include "core/Checked.h"

namespace {

constexpr std::size_t WordBits = 64;

// The 64 bits of `bits` from bit `first` on; bits past its end read 0.
uint64_t BitsFrom(const std::vector<uint64_t>& bits, std::size_t first) {
  const std::size_t word = first / WordBits;
  const std::size_t shift = first % WordBits;
  const uint64_t low = word < bits.size() ? bits[word] >> shift : 0;
  const uint64_t high = shift != 0 && word + 1 < bits.size() ? bits[word + 1] << (WordBits - shift) : 0;
  return low | high;
}

// Sets in `bits` the 64 bits of `value`, from bit `first` on.
void OrBitsAt(std::vector<uint64_t>& bits, std::size_t first, uint64_t value) {
  const std::size_t word = first / WordBits;
  const std::size_t shift = first % WordBits;
  bits.at(word) |= value << shift;
  if (shift != 0 && (value >> (WordBits - shift)) != 0) bits.at(word + 1) |= value >> (WordBits - shift);
}

// `bits` moved `count` bits toward bit 0 (down) or away from it (up), into
// `out` of the same size.
void ShiftDown(const std::vector<uint64_t>& bits, std::size_t count, std::vector<uint64_t>& out) {
  out.resize(bits.size());
  for (std::size_t word = 0; word < out.size(); ++word) out[word] = BitsFrom(bits, word * WordBits + count);
}

void ShiftUp(const std::vector<uint64_t>& bits, std::size_t count, std::vector<uint64_t>& out) {
  out.assign(bits.size(), 0);
  const std::size_t words = count / WordBits;
  const std::size_t shift = count % WordBits;
  for (std::size_t word = words; word < out.size(); ++word) {
    const std::size_t from = word - words;
    out[word] = bits[from] << shift;
    if (shift != 0 && from > 0) out[word] |= bits[from - 1] >> (WordBits - shift);
  }
}

// Each seed bit spread up (to higher bits) through the unbroken stretch
// of `path` bits it starts in: bit d ends set when some seed d' <= d has
// every path bit from d' to d set. Seeds must lie on the path. Six steps of
// doubling reach across the word.
uint64_t SpreadUp(uint64_t seeds, uint64_t path) {
  uint64_t reached = seeds;
  for (std::size_t step = 1; step < WordBits; step *= 2) {
    reached |= path & (reached << step);
    path &= path << step;
  }
  return reached;
}

// The same downward: bit d ends set when it is a seed, or when every path
// bit from d up to a seed above it is set. Seeds need not lie on the path.
uint64_t SpreadDown(uint64_t seeds, uint64_t path) {
  uint64_t reached = seeds;
  for (std::size_t step = 1; step < WordBits; step *= 2) {
    reached |= path & (reached >> step);
    path &= path >> step;
  }
  return reached;
}

// The bits of table-row word `word` that lie in the band 0..slack.
uint64_t BandMask(std::size_t word, std::size_t slack) {
  const std::size_t last = slack - word * WordBits;
  return last >= WordBits - 1 ? ~uint64_t{0} : (uint64_t{2} << last) - 1;
}

bool BitAt(const std::vector<uint64_t>& bits, std::size_t index) {
  return (bits[index / WordBits] >> (index % WordBits) & 1) != 0;
}

}  // namespace

LineOutcome LineSolver::SolveKnownLine(std::span<const int32_t> runs, std::span<const CellState> line) {
  // Every cell known: the line's own runs must be the clue.
  std::size_t next = 0;
  int32_t run = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == CellState::Filled) {
      ++run;
      continue;
    }
    if (run > 0) {
      if (next >= runs.size() || runs[next] != run) return LineOutcome::Contradiction;
      ++next;
      run = 0;
    }
  }
  return next == runs.size() ? LineOutcome::Consistent : LineOutcome::Contradiction;
}

// The masks by position: bit p + 1 for cell p. The cell before the line
// and every cell from its end on may be empty (they end the first and the
// last run); only the line's own cells may be filled. The padding past the
// end covers every word the tables read.
void LineSolver::PrepareCellMasks(std::span<const CellState> line, std::span<const int32_t> runs) {
  const std::size_t n = line.size();
  const std::size_t words = (n + 2 * WordBits) / WordBits + 2;
  MayBeEmpty.assign(words, ~uint64_t{0});
  int32_t longest = 1;
  for (const int32_t run : runs) longest = std::max(longest, run);
  std::size_t powers = 1;
  while ((std::size_t{1} << powers) <= static_cast<std::size_t>(longest)) ++powers;
  RunsOfPower.resize(std::max(RunsOfPower.size(), powers));
  std::vector<uint64_t>& mayFill = RunsOfPower[0];
  mayFill.assign(words, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t bit = i + 1;
    if (line[i] == CellState::Filled) MayBeEmpty[bit / WordBits] &= ~(uint64_t{1} << (bit % WordBits));
    if (line[i] != CellState::Empty) mayFill[bit / WordBits] |= uint64_t{1} << (bit % WordBits);
  }
  // Stretches of 2^t cells that may all be filled, from each start.
  for (std::size_t t = 1; t < powers; ++t) {
    const std::size_t half = std::size_t{1} << (t - 1);
    ShiftDown(RunsOfPower[t - 1], half, Shifted);
    RunsOfPower[t] = RunsOfPower[t - 1];
    for (std::size_t word = 0; word < words; ++word) RunsOfPower[t][word] &= Shifted[word];
  }
}

// For the 64 starts from cell `position` on: whether a run of `length`
// cells may be filled there, from two overlapping power-of-two stretches.
uint64_t LineSolver::RunFitsAt(int32_t length, std::size_t position) const {
  const auto cells = static_cast<std::size_t>(length);
  const auto power = static_cast<std::size_t>(std::bit_width(cells) - 1);
  const std::size_t stretch = std::size_t{1} << power;
  const std::vector<uint64_t>& runs = RunsOfPower[power];
  return BitsFrom(runs, position + 1) & BitsFrom(runs, position + 1 + cells - stretch);
}

// Forward row j, bit d: the cells before i = RunStart[j] + d hold runs
// 0..j-1 exactly, and cell i - 1 is empty. Along a row, d follows d - 1
// when cell i - 1 may be empty (a longer gap); run j - 1 starting at its
// own offset d seeds it. False when no placement fits.
bool LineSolver::FillForward(std::span<const int32_t> runs, std::size_t slack) {
  const std::size_t k = runs.size();
  Forward.assign((k + 1) * RowWords, 0);
  for (std::size_t j = 0; j <= k; ++j) {
    uint64_t carry = 0;
    for (std::size_t word = 0; word < RowWords; ++word) {
      const std::size_t offset = word * WordBits;
      const uint64_t gap = BitsFrom(MayBeEmpty, RunStart[j] + offset) & BandMask(word, slack);
      uint64_t seeds = j == 0 && word == 0 ? 1 : 0;
      if (j > 0) seeds = Forward[(j - 1) * RowWords + word] & RunFitsAt(runs[j - 1], RunStart[j - 1] + offset);
      const uint64_t row = SpreadUp((seeds | carry) & gap, gap);
      Forward[j * RowWords + word] = row;
      carry = row >> (WordBits - 1);
    }
  }
  return BitAt(Forward, k * RowWords * WordBits + slack);
}

// Backward row j, bit d: the cells from i = RunStart[j] + d on, through
// the cell past the end, hold runs j..k-1 exactly. Along a row, d follows
// d + 1 when cell i may be empty; run j starting at i, with an empty cell
// after it and row j + 1 at the same offset, seeds it.
void LineSolver::FillBackward(std::span<const int32_t> runs, std::size_t slack) {
  const std::size_t k = runs.size();
  Backward.assign((k + 1) * RowWords, 0);
  for (std::size_t j = k + 1; j-- > 0;) {
    uint64_t carry = 0;
    for (std::size_t word = RowWords; word-- > 0;) {
      const std::size_t offset = word * WordBits;
      const uint64_t band = BandMask(word, slack);
      const uint64_t gap = BitsFrom(MayBeEmpty, RunStart[j] + offset + 1) & band;
      uint64_t seeds = j == k && word == slack / WordBits ? uint64_t{1} << (slack % WordBits) : 0;
      if (j < k) {
        const std::size_t after = RunStart[j] + static_cast<std::size_t>(runs[j]) + offset + 1;
        seeds = Backward[(j + 1) * RowWords + word] & RunFitsAt(runs[j], RunStart[j] + offset) &
                BitsFrom(MayBeEmpty, after) & band;
      }
      const uint64_t row = SpreadDown(seeds | (gap & (carry << (WordBits - 1))), gap);
      Backward[j * RowWords + word] = row;
      carry = row & 1;
    }
  }
}

// CanEmpty: a split point with both sides working makes the cell before
// it empty. CanFill: every start of run j with both sides working fills
// the run's cells.
void LineSolver::GatherCellValues(std::span<const int32_t> runs) {
  const std::size_t k = runs.size();
  const std::size_t words = MayBeEmpty.size();
  CanEmpty.assign(words, 0);
  CanFill.assign(words, 0);
  for (std::size_t j = 0; j <= k; ++j) {
    for (std::size_t word = 0; word < RowWords; ++word) {
      const std::size_t index = j * RowWords + word;
      OrBitsAt(CanEmpty, RunStart[j] + word * WordBits, Forward[index] & Backward[index]);
    }
    if (j == k) break;
    const auto length = static_cast<std::size_t>(runs[j]);
    Starts.assign(words, 0);
    for (std::size_t word = 0; word < RowWords; ++word) {
      const std::size_t offset = word * WordBits;
      const uint64_t starts = Forward[j * RowWords + word] & Backward[(j + 1) * RowWords + word] &
                              RunFitsAt(runs[j], RunStart[j] + offset) &
                              BitsFrom(MayBeEmpty, RunStart[j] + length + offset + 1);
      OrBitsAt(Starts, RunStart[j] + offset + 1, starts);
    }
    // Each start spread over the run's cells, doubling the covered length.
    std::size_t covered = 1;
    while (covered * 2 <= length) {
      ShiftUp(Starts, covered, Spread);
      for (std::size_t w = 0; w < words; ++w) Starts[w] |= Spread[w];
      covered *= 2;
    }
    if (covered < length) {
      ShiftUp(Starts, length - covered, Spread);
      for (std::size_t w = 0; w < words; ++w) Starts[w] |= Spread[w];
    }
    for (std::size_t w = 0; w < words; ++w) CanFill[w] |= Starts[w];
  }
}

// The line changes only once every cell has a possible value.
LineOutcome LineSolver::SettleCells(std::span<CellState> line) const {
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!BitAt(CanFill, i + 1) && !BitAt(CanEmpty, i + 1)) return LineOutcome::Contradiction;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const bool canFill = BitAt(CanFill, i + 1);
    const bool canBeEmpty = BitAt(CanEmpty, i + 1);
    if (canFill != canBeEmpty) line[i] = canFill ? CellState::Filled : CellState::Empty;
  }
  return LineOutcome::Consistent;
}

LineOutcome LineSolver::Solve(std::span<const int32_t> runs, std::span<CellState> line) {
  const std::size_t n = line.size();
  const std::size_t k = runs.size();
  LastSolveWork = n + 1;

  std::size_t known = 0;
  bool anyFilled = false;
  for (const CellState cell : line) {
    if (cell != CellState::Unknown) ++known;
    if (cell == CellState::Filled) anyFilled = true;
  }
  if (known == n) return SolveKnownLine(runs, line);
  if (k == 0) {
    if (anyFilled) return LineOutcome::Contradiction;
    for (CellState& cell : line) cell = CellState::Empty;
    return LineOutcome::Consistent;
  }

  // RunStart[j]: the left-most start of run j, each run followed by one
  // empty cell; RunStart[k] is the length the runs need plus one.
  RunStart.resize(k + 1);
  std::size_t need = 0;
  for (std::size_t j = 0; j < k; ++j) {
    RunStart[j] = need;
    if (runs[j] <= 0) return LineOutcome::Contradiction;
    need += static_cast<std::size_t>(runs[j]) + 1;
    if (need > n + 1) return LineOutcome::Contradiction;
  }
  RunStart[k] = need;
  const std::size_t slack = n + 1 - need;  // free cells: how far each run can move right
  const std::size_t band = slack + 1;
  if (band > TableLimit / (k + 1)) return LineOutcome::Skipped;
  // The work is counted in table entries, as one entry at a time would
  // take: callers' budgets keep their meaning.
  LastSolveWork += 3 * (k + 1) * band;
  RowWords = slack / WordBits + 1;

  PrepareCellMasks(line, runs);
  if (!FillForward(runs, slack)) return LineOutcome::Contradiction;
  FillBackward(runs, slack);
  GatherCellValues(runs);
  return SettleCells(line);
}
