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

// The solver's verdict on `clues` by `options`, asked first with a
// sixteenth of the time to the deadline. The search for a second solution
// near the known one takes a fixed share of the time it is given (a
// quarter), which on a unique picture is most of the proof: a 30 x 30 line
// drawing given 1 s is proved unique in 0.2 s, given 50 ms in 30 ms. A
// check that needs more is asked again with the whole time and without the
// known solution: what lies near it was searched in the first solve, and
// what is left is the whole search's. With `quickOnly`, the first solve's
// verdict, undecided or not.
SolveResult SolveQuickFirst(const PuzzleClues& clues, const SolveOptions& options, bool quickOnly) {
  const Clock::time_point now = Clock::now();
  if (!options.Deadline || now >= *options.Deadline) return SolvePuzzle(clues, options);
  SolveOptions quick = options;
  quick.Deadline = now + (*options.Deadline - now) / 16;
  const SolveResult first = SolvePuzzle(clues, quick);
  if (first.Outcome != Verdict::Undecided || quickOnly) return first;
  SolveOptions whole = options;
  whole.KnownSolution = {};
  return SolvePuzzle(clues, whole);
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

RepairWork::RepairWork(const PictureCells& picture, const RepairOptions& options)
    : Opts(options),
      Start(Clock::now()),
      Picture(picture),
      Clues(CluesFromCells(picture)),
      CostsDiffer(Differ(options.ChangeCost)) {}

bool RepairWork::Expired() const { return Opts.Deadline && Clock::now() >= *Opts.Deadline; }

bool RepairWork::PastShare(int32_t part, int32_t whole) const {
  if (!Opts.Deadline) return false;
  const Clock::time_point now = Clock::now();
  return (now - Start) * whole >= (*Opts.Deadline - Start) * part;
}

void RepairWork::Flip(int32_t cell) {
  Cell& value = CheckedAt(Picture.Values, cell);
  value = Flipped(value);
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
  SolveOptions solveOptions;
  solveOptions.Deadline = CheckDeadline(length);
  if (KnownPatternFits(differing)) return Fairness::NotFair;
  solveOptions.KnownSolution = Picture.Values;
  const SolveResult result = SolveQuickFirst(Clues, solveOptions, length == CheckLength::Quick);
  if (result.Outcome == Verdict::Unique) return Fairness::Fair;
  if (result.Outcome != Verdict::NotUnique) return Fairness::Undecided;
  std::vector<int32_t> pattern;
  const std::size_t count = std::min(result.First.size(), result.Second.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (result.First[i] != result.Second[i]) pattern.push_back(static_cast<int32_t>(i));
  }
  if (differing) *differing = pattern;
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
  return end;
}
