// The picture a repair changes and its fairness checks.

#include "repair/RepairWork.h"

#include <algorithm>

#include "core/Checked.h"
#include "repair/ChangeCost.h"
#include "solver/LineLogic.h"
#include "solver/Solver.h"

namespace {

using Clock = std::chrono::steady_clock;

// How many second solutions' patterns a repair keeps (see Patterns), and
// the largest it keeps: a pattern is tried at every check, in time of its
// size.
constexpr std::size_t PatternLimit = 64;
constexpr std::size_t LargestPattern = 256;

// The least time a candidate's full solve gets (see CheckDeadline).
constexpr std::chrono::milliseconds CheckTimeFloor{250};

// The work each look near the known solution may take (SolveOptions::
// NearWork), for each cell of the picture. A repair checks hundreds of
// pictures, most of them unique, on which the look finds nothing and only
// its allowance bounds it: given a share of the time instead, it took 15
// ms of each 20 ms check of a 30 x 30 drawing of thin lines, and more the
// longer the deadline. There, every second solution it found took less
// than 600 units a cell (the most 545000 units on 900 cells); searching
// every window took up to 70 million.
constexpr std::size_t NearWorkPerCell = 1024;

// The work the search of a check may spend before the SAT solver takes
// over (SolveOptions::SatHandoverWork): the pictures a repair checks whose
// search needs more than this mostly need far more (the 30 x 30 drawing's
// unique ones that the SAT solver decided in 70 to 190 ms, after 35 ms
// of search at the solver's default allowance and 3 ms at this one).
constexpr std::size_t CheckSatHandoverWork = std::size_t{1} << 20;

// A cell's share of a picture's hash (splitmix64 of its index): flipping
// the cell xors it in or out.
uint64_t CellKey(std::size_t cell) {
  uint64_t key = static_cast<uint64_t>(cell) + 0x9E3779B97F4A7C15u;
  key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9u;
  key = (key ^ (key >> 27)) * 0x94D049BB133111EBu;
  return key ^ (key >> 31);
}

bool Differ(const std::vector<uint16_t>& costs) {
  return !costs.empty() && std::any_of(costs.begin(), costs.end(), [&](uint16_t c) { return c != costs.front(); });
}

}  // namespace

int32_t CountLineOpenCells(const PuzzleClues& clues, LineSolver& solver, std::vector<uint8_t>* open) {
  std::vector<CellState> known(ToSize(clues.Width) * ToSize(clues.Height), CellState::Unknown);
  // All open on a contradiction, which clues taken from a picture never
  // have.
  const bool consistent = RunLineLogic(clues, known, solver);
  int32_t openCount = 0;
  if (open) open->assign(known.size(), 0);
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (known[i] != CellState::Unknown && consistent) continue;
    ++openCount;
    if (open) (*open)[i] = 1;
  }
  return openCount;
}

// The most cells a VerdictMemo keeps, all its pictures together: for the
// verdicts 32 MB, a few thousand pictures of a 64 x 64 picture's repair, a
// few hundred of a 300 x 300 one's; for the counts of open cells half that.
constexpr std::size_t MemoCellLimit = std::size_t{1} << 25;
constexpr std::size_t OpenMemoCellLimit = std::size_t{1} << 24;

const VerdictMemo::Entry* VerdictMemo::Find(const std::vector<Cell>& cells, uint64_t hash) const {
  const auto [first, last] = Entries.equal_range(hash);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second.Cells == cells) return &entry->second.Verdict;
  }
  return nullptr;
}

void VerdictMemo::Add(const std::vector<Cell>& cells, uint64_t hash, Entry entry) {
  if (StoredCells + cells.size() > MemoCellLimit || Find(cells, hash) != nullptr) return;
  StoredCells += cells.size();
  Entries.emplace(hash, Stored{cells, std::move(entry)});
}

std::optional<int32_t> VerdictMemo::FindOpen(const std::vector<Cell>& cells, uint64_t hash) const {
  const auto [first, last] = OpenCounts.equal_range(hash);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second.Cells == cells) return entry->second.Open;
  }
  return std::nullopt;
}

void VerdictMemo::AddOpen(const std::vector<Cell>& cells, uint64_t hash, int32_t open) {
  if (StoredOpenCells + cells.size() > OpenMemoCellLimit) return;
  StoredOpenCells += cells.size();
  OpenCounts.emplace(hash, StoredOpen{cells, open});
}

RepairWork::RepairWork(const PictureCells& picture, const RepairOptions& options, VerdictMemo* memo)
    : Opts(options),
      Start(Clock::now()),
      Picture(picture),
      Clues(CluesFromCells(picture)),
      CostsDiffer(Differ(options.ChangeCost)),
      Memo(memo) {
  for (std::size_t i = 0; i < Picture.Values.size(); ++i) {
    if (Picture.Values[i] == Cell::Filled) PictureHash ^= CellKey(i);
  }
}

bool RepairWork::Expired() const {
  if (Opts.Stop != nullptr && Opts.Stop->load(std::memory_order_relaxed)) return true;
  return (CheckLimit && CheckCount >= *CheckLimit) || (Opts.Deadline && Clock::now() >= *Opts.Deadline);
}

bool RepairWork::PastShare(int32_t part, int32_t whole) const {
  if (!Opts.Deadline) return false;
  const Clock::time_point now = Clock::now();
  return (now - Start) * whole >= (*Opts.Deadline - Start) * part;
}

void RepairWork::Flip(int32_t cell) {
  Cell& value = CheckedAt(Picture.Values, cell);
  value = Flipped(value);
  PictureHash ^= CellKey(ToSize(cell));
  const int32_t row = cell / Picture.Width;
  const int32_t column = cell % Picture.Width;
  Clues.Rows[ToSize(row)] = RunLengths(GridRow(Picture, row));
  ColumnCells.resize(ToSize(Picture.Height));
  for (int32_t y = 0; y < Picture.Height; ++y) {
    ColumnCells[ToSize(y)] = Picture.Values[ToSize(y) * ToSize(Picture.Width) + ToSize(column)];
  }
  Clues.Columns[ToSize(column)] = RunLengths(ColumnCells);
}

bool RepairWork::Movable(int32_t cell) const { return Opts.Locked.empty() || CheckedAt(Opts.Locked, cell) == 0; }

uint32_t RepairWork::Look(int32_t cell) const {
  const auto shape = static_cast<uint32_t>(ShapeChangeOf(Picture, cell));
  if (!CostsDiffer) return shape;
  return (uint32_t{CheckedAt(Opts.ChangeCost, cell)} << 2) | shape;
}

int32_t RepairWork::LineOpen(std::vector<int32_t>* cells) {
  // The ways of choosing candidates score many of the same pictures (under
  // the unique rule the spread way all of the regions-first way's: 40 % of
  // the counts on a 30 x 30 drawing).
  if (cells == nullptr && Memo) {
    if (const std::optional<int32_t> known = Memo->FindOpen(Picture.Values, PictureHash)) return *known;
    const int32_t count = CountLineOpenCells(Clues, LineLogic, nullptr);
    Memo->AddOpen(Picture.Values, PictureHash, count);
    return count;
  }
  const int32_t count = CountLineOpenCells(Clues, LineLogic, cells ? &Marks : nullptr);
  if (cells) {
    cells->clear();
    for (std::size_t i = 0; i < Marks.size(); ++i) {
      if (Marks[i] != 0) cells->push_back(static_cast<int32_t>(i));
    }
  }
  return count;
}

int32_t RepairWork::LineOpenNear(int32_t cell, const std::vector<int32_t>& open) {
  Known.resize(Picture.Values.size());
  for (std::size_t i = 0; i < Known.size(); ++i) {
    Known[i] = Picture.Values[i] == Cell::Filled ? CellState::Filled : CellState::Empty;
  }
  for (const int32_t o : open) CheckedAt(Known, o) = CellState::Unknown;
  if (cell < 0)
    return RunLineLogic(Clues, Known, LineLogic)
               ? static_cast<int32_t>(std::count(Known.begin(), Known.end(), CellState::Unknown))
               : static_cast<int32_t>(Known.size());
  const int32_t row = cell / Picture.Width, column = cell % Picture.Width;
  for (int32_t x = 0; x < Picture.Width; ++x)
    Known[ToSize(row) * ToSize(Picture.Width) + ToSize(x)] = CellState::Unknown;
  for (int32_t y = 0; y < Picture.Height; ++y) {
    Known[ToSize(y) * ToSize(Picture.Width) + ToSize(column)] = CellState::Unknown;
  }
  if (!RunLineLogic(Clues, Known, LineLogic)) return static_cast<int32_t>(Known.size());
  return static_cast<int32_t>(std::count(Known.begin(), Known.end(), CellState::Unknown));
}

Fairness RepairWork::Judge(std::vector<int32_t>* differing, CheckLength length) {
  ++CheckCount;
  if (LineOpen(nullptr) == 0) return Fairness::Fair;
  if (Opts.Rule == FairnessRule::LineLogicAlone) return Fairness::NotFair;
  if (KnownPatternFits(differing)) return Fairness::NotFair;
  if (const VerdictMemo::Entry* known = Memo ? Memo->Find(Picture.Values, PictureHash) : nullptr) {
    if (known->Verdict == Fairness::Fair) return Fairness::Fair;
    // As after the solve that found it: its pattern is tried first.
    if (differing) *differing = known->Differing;
    NotePattern(known->Differing);
    return Fairness::NotFair;
  }
  SolveOptions solveOptions;
  solveOptions.Deadline = CheckDeadline(length);
  solveOptions.KnownSolution = Picture.Values;
  solveOptions.NearWork = NearWorkPerCell * Picture.Values.size();
  solveOptions.SatHandoverWork = CheckSatHandoverWork;
  const SolveResult result = SolvePuzzle(Clues, solveOptions);
  if (result.Outcome == Verdict::Unique) {
    if (Memo) Memo->Add(Picture.Values, PictureHash, {Fairness::Fair, {}});
    return Fairness::Fair;
  }
  if (result.Outcome != Verdict::NotUnique) return Fairness::Undecided;
  std::vector<int32_t> pattern;
  const std::size_t count = std::min(result.First.size(), result.Second.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (result.First[i] != result.Second[i]) pattern.push_back(static_cast<int32_t>(i));
  }
  if (differing) *differing = pattern;
  if (Memo) Memo->Add(Picture.Values, PictureHash, {Fairness::NotFair, pattern});
  NotePattern(std::move(pattern));
  return Fairness::NotFair;
}

// Whether row or column `index` of the picture has the runs of its clue.
bool RepairWork::LineKeepsClue(bool row, int32_t index) {
  if (row) return RunLengths(GridRow(Picture, index)) == Clues.Rows[ToSize(index)];
  ColumnCells.resize(ToSize(Picture.Height));
  for (int32_t y = 0; y < Picture.Height; ++y) {
    ColumnCells[ToSize(y)] = Picture.Values[ToSize(y) * ToSize(Picture.Width) + ToSize(index)];
  }
  return RunLengths(ColumnCells) == Clues.Columns[ToSize(index)];
}

// Whether the picture with the cells of `pattern` changed is a second
// solution of its clues: only the pattern's lines can differ.
bool RepairWork::PatternFits(const std::vector<int32_t>& pattern) {
  for (const int32_t cell : pattern) CheckedAt(Picture.Values, cell) = Flipped(Picture.Values[ToSize(cell)]);
  bool fits = true;
  for (const int32_t cell : pattern) {
    if (!fits) break;
    fits = LineKeepsClue(true, cell / Picture.Width) && LineKeepsClue(false, cell % Picture.Width);
  }
  for (const int32_t cell : pattern) Picture.Values[ToSize(cell)] = Flipped(Picture.Values[ToSize(cell)]);
  return fits;
}

// A second solution from a pattern found before, most recent first: a
// verdict of not unique without a solve.
bool RepairWork::KnownPatternFits(std::vector<int32_t>* differing) {
  for (auto pattern = Patterns.rbegin(); pattern != Patterns.rend(); ++pattern) {
    if (!PatternFits(*pattern)) continue;
    if (differing) *differing = *pattern;
    return true;
  }
  return false;
}

void RepairWork::NotePattern(std::vector<int32_t> pattern) {
  if (pattern.empty() || pattern.size() > LargestPattern) return;
  if (Patterns.size() == PatternLimit) Patterns.erase(Patterns.begin());
  Patterns.push_back(std::move(pattern));
}

// A candidate's share: a tenth of the time left, at least CheckTimeFloor,
// at most CheckTimeCap (a quick one too). A long check: half the time
// left.
std::optional<Clock::time_point> RepairWork::CheckDeadline(CheckLength length) const {
  const Clock::time_point now = Clock::now();
  std::optional<Clock::time_point> end = Opts.Deadline;
  if (Opts.Deadline && now < *Opts.Deadline) {
    const Clock::duration left = *Opts.Deadline - now;
    const Clock::duration share =
        length == CheckLength::Long ? left / 2 : std::max(left / 10, Clock::duration{CheckTimeFloor});
    end = std::min(*Opts.Deadline, now + share);
  }
  if (length != CheckLength::Long && Opts.CheckTimeCap) {
    const Clock::time_point capped = now + *Opts.CheckTimeCap;
    end = end ? std::min(*end, capped) : capped;
  }
  if (length == CheckLength::Quick && end) end = now + (*end - now) / 16;
  return end;
}
