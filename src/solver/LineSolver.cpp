// The exact line solver (LineSolver.h explains the two bit tables): a
// line's known ends are split off, then the open part is solved 64
// positions at a time.

#include "solver/LineSolver.h"

#include <algorithm>
#include <bit>

#include "core/Checked.h"
#include "solver/Clues.h"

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

// Sets in words first..last of `bits` every bit `count` bits above a set
// bit, working down so that each word reads words not yet changed.
void SpreadWithin(std::vector<uint64_t>& bits, std::size_t count, std::size_t first, std::size_t last) {
  const std::size_t words = count / WordBits;
  const std::size_t shift = count % WordBits;
  for (std::size_t word = last + 1; word-- > first + words;) {
    const std::size_t from = word - words;
    uint64_t moved = bits[from] << shift;
    if (shift != 0 && from > first) moved |= bits[from - 1] >> (WordBits - shift);
    bits[word] |= moved;
  }
}

// Each seed bit spread up (to higher bits) through the unbroken stretch
// of `path` bits it starts in: bit d ends set when some seed d' <= d has
// every path bit from d' to d set. Seeds must lie on the path. Each step
// doubles the reach: six cross the word, fewer cover a band of `width` bits.
uint64_t SpreadUp(uint64_t seeds, uint64_t path, std::size_t width) {
  uint64_t reached = seeds;
  for (std::size_t step = 1; step < width; step *= 2) {
    reached |= path & (reached << step);
    path &= path << step;
  }
  return reached;
}

// The same downward: bit d ends set when it is a seed, or when every path
// bit from d up to a seed above it is set. Seeds need not lie on the path.
uint64_t SpreadDown(uint64_t seeds, uint64_t path, std::size_t width) {
  uint64_t reached = seeds;
  for (std::size_t step = 1; step < width; step *= 2) {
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

// The runs of a stretch of known cells, appended to `out`.
void AppendRunsOf(std::span<const CellState> cells, std::vector<int32_t>& out) {
  int32_t run = 0;
  for (std::size_t i = 0; i <= cells.size(); ++i) {
    if (i < cells.size() && cells[i] == CellState::Filled) {
      ++run;
    } else if (run > 0) {
      out.push_back(run);
      run = 0;
    }
  }
}

}  // namespace

LineOutcome LineSolver::SolveKnownLine(std::span<const int32_t> runs, std::span<const CellState> line) {
  // Every cell known: the line's own runs must be the clue.
  EdgeRuns.clear();
  AppendRunsOf(line, EdgeRuns);
  return std::ranges::equal(EdgeRuns, runs) ? LineOutcome::Consistent : LineOutcome::Contradiction;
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
    MayBeEmpty[bit / WordBits] &= ~(uint64_t{line[i] == CellState::Filled} << (bit % WordBits));
    mayFill[bit / WordBits] |= uint64_t{line[i] != CellState::Empty} << (bit % WordBits);
  }
  // Stretches of 2^t cells that may all be filled, from each start.
  for (std::size_t t = 1; t < powers; ++t) {
    const std::size_t half = std::size_t{1} << (t - 1);
    const std::vector<uint64_t>& shorter = RunsOfPower[t - 1];
    std::vector<uint64_t>& longer = RunsOfPower[t];
    longer.resize(words);
    for (std::size_t word = 0; word < words; ++word) {
      longer[word] = shorter[word] & BitsFrom(shorter, word * WordBits + half);
    }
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
  Forward.resize((k + 1) * RowWords);  // every word is written below
  const std::size_t width = std::min(slack + 1, WordBits);
  for (std::size_t j = 0; j <= k; ++j) {
    uint64_t carry = 0;
    for (std::size_t word = 0; word < RowWords; ++word) {
      const std::size_t offset = word * WordBits;
      const uint64_t gap = BitsFrom(MayBeEmpty, RunStart[j] + offset) & BandMask(word, slack);
      uint64_t seeds = j == 0 && word == 0 ? 1 : 0;
      if (j > 0) seeds = Forward[(j - 1) * RowWords + word] & RunFitsAt(runs[j - 1], RunStart[j - 1] + offset);
      const uint64_t row = SpreadUp((seeds | carry) & gap, gap, width);
      Forward[j * RowWords + word] = row;
      carry = row >> (WordBits - 1);
    }
  }
  return BitAt(Forward, k * RowWords * WordBits + slack);
}

// Backward row j, bit d: the cells from i = RunStart[j] + d on, through
// the cell past the end, hold runs j..k-1 exactly. Along a row, d follows
// d + 1 when cell i may be empty; run j starting at i, with an empty cell
// after it and row j + 1 at the same offset, seeds it; those seeds are kept
// in RunSeeds, as the starts of run j that work to the right.
void LineSolver::FillBackward(std::span<const int32_t> runs, std::size_t slack) {
  const std::size_t k = runs.size();
  Backward.resize((k + 1) * RowWords);  // every word is written below
  RunSeeds.resize(k * RowWords);
  const std::size_t width = std::min(slack + 1, WordBits);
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
        RunSeeds[j * RowWords + word] = seeds;
      }
      const uint64_t row = SpreadDown(seeds | (gap & (carry << (WordBits - 1))), gap, width);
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
  Starts.resize(words);
  for (std::size_t j = 0; j <= k; ++j) {
    for (std::size_t word = 0; word < RowWords; ++word) {
      const std::size_t index = j * RowWords + word;
      OrBitsAt(CanEmpty, RunStart[j] + word * WordBits, Forward[index] & Backward[index]);
    }
    if (j == k) break;
    const auto length = static_cast<std::size_t>(runs[j]);
    const std::size_t firstBit = RunStart[j] + 1;
    const std::size_t firstWord = firstBit / WordBits;
    const std::size_t lastWord = (firstBit + (RowWords * WordBits) + length) / WordBits;
    for (std::size_t w = firstWord; w <= lastWord; ++w) Starts[w] = 0;
    for (std::size_t word = 0; word < RowWords; ++word) {
      const std::size_t offset = word * WordBits;
      const uint64_t starts = Forward[j * RowWords + word] & RunSeeds[j * RowWords + word];
      OrBitsAt(Starts, firstBit + offset, starts);
    }
    // Each start spread over the run's cells, doubling the covered length.
    std::size_t covered = 1;
    while (covered * 2 <= length) {
      SpreadWithin(Starts, covered, firstWord, lastWord);
      covered *= 2;
    }
    if (covered < length) SpreadWithin(Starts, length - covered, firstWord, lastWord);
    for (std::size_t w = firstWord; w <= lastWord; ++w) CanFill[w] |= Starts[w];
  }
}

// The line changes only once every cell has a possible value. Only the
// cells that can take one value alone are visited.
LineOutcome LineSolver::SettleCells(std::span<CellState> line) const {
  const std::size_t n = line.size();
  const std::size_t lastBit = n;  // cell n - 1
  for (std::size_t word = 0; word <= lastBit / WordBits; ++word) {
    uint64_t cells = ~uint64_t{0};
    if (word == 0) cells &= ~uint64_t{1};  // the cell before the line
    if (word == lastBit / WordBits && lastBit % WordBits != WordBits - 1) {
      cells &= (uint64_t{2} << (lastBit % WordBits)) - 1;
    }
    if ((cells & ~(CanFill[word] | CanEmpty[word])) != 0) return LineOutcome::Contradiction;
  }
  for (std::size_t word = 0; word <= lastBit / WordBits; ++word) {
    uint64_t single = (CanFill[word] ^ CanEmpty[word]);
    while (single != 0) {
      const std::size_t bit = word * WordBits + static_cast<std::size_t>(std::countr_zero(single));
      single &= single - 1;
      if (bit == 0 || bit > n) continue;
      line[bit - 1] = BitAt(CanFill, bit) ? CellState::Filled : CellState::Empty;
    }
  }
  return LineOutcome::Consistent;
}

LineOutcome LineSolver::Solve(std::span<const int32_t> runs, std::span<CellState> line) {
  const std::size_t n = line.size();
  const std::size_t k = runs.size();
  LastSolveWork = n + 1;

  std::size_t known = 0;
  for (const CellState cell : line) {
    if (cell != CellState::Unknown) ++known;
  }
  if (known == n) return SolveKnownLine(runs, line);
  if (k == 0) return SolveOpenPart(runs, line);
  const std::optional<std::size_t> band = BandOf(runs, n);
  if (!band) return LineOutcome::Contradiction;
  if (*band > TableLimit / (k + 1)) return LineOutcome::Skipped;
  // The work is counted in table entries of the whole line, as one entry
  // at a time would take: callers' budgets keep their meaning.
  LastSolveWork += 3 * (k + 1) * *band;

  // The known cells at each end, up to an empty cell next to the open
  // part, hold whole runs: they must be the clue's first and last runs,
  // and the rest of the line is solved without them.
  std::size_t firstOpen = 0;
  while (line[firstOpen] != CellState::Unknown) ++firstOpen;
  std::size_t lastOpen = n - 1;
  while (line[lastOpen] != CellState::Unknown) --lastOpen;
  std::size_t openBegin = 0;
  for (std::size_t i = 0; i < firstOpen; ++i) {
    if (line[i] == CellState::Empty) openBegin = i + 1;
  }
  std::size_t openEnd = n;
  for (std::size_t i = n; i-- > lastOpen + 1;) {
    if (line[i] == CellState::Empty) openEnd = i;
  }
  EdgeRuns.clear();
  AppendRunsOf(line.first(openBegin), EdgeRuns);
  const std::size_t leading = EdgeRuns.size();
  if (leading > k || !std::equal(EdgeRuns.begin(), EdgeRuns.end(), runs.begin())) return LineOutcome::Contradiction;
  EdgeRuns.clear();
  AppendRunsOf(line.subspan(openEnd), EdgeRuns);
  const std::size_t trailing = EdgeRuns.size();
  if (leading + trailing > k ||
      !std::equal(EdgeRuns.begin(), EdgeRuns.end(), runs.end() - static_cast<std::ptrdiff_t>(trailing))) {
    return LineOutcome::Contradiction;
  }
  return SolveOpenPart(runs.subspan(leading, k - leading - trailing), line.subspan(openBegin, openEnd - openBegin));
}

// The width of the band of starts of each run (free cells plus one); none
// when the runs cannot fit in `length` cells or a run is not positive.
std::optional<std::size_t> LineSolver::BandOf(std::span<const int32_t> runs, std::size_t length) {
  const std::optional<std::size_t> slack = LineSlack(runs, length);
  if (!slack) return std::nullopt;
  return *slack + 1;
}

LineOutcome LineSolver::SolveOpenPart(std::span<const int32_t> runs, std::span<CellState> line) {
  const std::size_t n = line.size();
  const std::size_t k = runs.size();
  if (k == 0) {
    for (const CellState cell : line) {
      if (cell == CellState::Filled) return LineOutcome::Contradiction;
    }
    for (CellState& cell : line) cell = CellState::Empty;
    return LineOutcome::Consistent;
  }
  const std::optional<std::size_t> band = BandOf(runs, n);
  if (!band) return LineOutcome::Contradiction;
  // RunStart[j]: the left-most start of run j, each run followed by one
  // empty cell; RunStart[k] is the length the runs need plus one.
  RunStart.resize(k + 1);
  RunStart[0] = 0;
  for (std::size_t j = 0; j < k; ++j) RunStart[j + 1] = RunStart[j] + static_cast<std::size_t>(runs[j]) + 1;
  const std::size_t slack = *band - 1;  // how far each run can move right
  RowWords = slack / WordBits + 1;

  PrepareCellMasks(line, runs);
  if (!FillForward(runs, slack)) return LineOutcome::Contradiction;
  FillBackward(runs, slack);
  GatherCellValues(runs);
  return SettleCells(line);
}
