// Line logic to a fixpoint, the propagation every other job of the search
// runs after it sets cells: the queue of lines to solve again, one line's
// solve (through the line memo when it is on), and the clock and work
// budgets that interrupt it. Also RunLineLogic, the same for callers.

#include "solver/LineLogic.h"

#include <algorithm>
#include <bit>

#include "core/Checked.h"
#include "solver/SearchState.h"

namespace puzzle_search {

// Every cell open and every line queued: line logic starts from the clues
// alone.
void Search::PrepareCells() {
  const std::size_t cellCount = ToSize(Width * Height);
  Cells.assign(cellCount, CellState::Unknown);
  UnknownCount = Width * Height;
  Trail.reserve(cellCount);
  Dirty.Reset(ToSize(LineCount()));
  for (int32_t line = 0; line < LineCount(); ++line) Dirty.Push(line);
}

// True once the try's work budget is spent or the deadline has passed; the
// clock is read only every ClockInterval work units.
bool Search::ClockExpired() {
  if (Work >= BudgetEnd) InterruptedBy = Interruption::Budget;
  if (CurrentGoal != Goal::KeepGoing && Work - SearchStartWork >= HandoverWork && StopsForSat()) {
    InterruptedBy = Interruption::Handover;
  }
  // The racing SAT solver has decided: the search stops as for a hand-over.
  if (SatAnswered()) InterruptedBy = Interruption::Handover;
  if (Interrupted()) return true;
  if (Work < NextClockCheck) return false;
  NextClockCheck = Work + ClockInterval;
  if (Deadline && Clock::now() >= *Deadline) InterruptedBy = Interruption::Deadline;
  return Interrupted();
}

// The clock read now, whatever the work since the last look: for the steps
// that walk the grid or its lines without solving lines, which the work
// does not count. True once the deadline has passed (or the work was
// interrupted otherwise).
bool Search::DeadlinePassed() {
  if (!Interrupted() && Deadline && Clock::now() >= *Deadline) InterruptedBy = Interruption::Deadline;
  return Interrupted();
}

// Line logic until no dirty line is left; false on a contradiction or when
// the work was interrupted (Interrupted() tells which).
bool Search::Propagate() {
  while (!Dirty.Empty()) {
    if (ClockExpired() || !SolveLine(Dirty.Pop())) {
      Dirty.Clear();
      return false;
    }
  }
  return true;
}

// Line solving of one line; false on a contradiction. Lines of up to
// LineMemoTable::LongestLine cells go through the memo first, once it is
// on.
bool Search::SolveLine(int32_t line) {
  const LineCells cells = CellsOfLine(line);
  LineMemo* entry = nullptr;
  LineMasks masks;
  if (Memo.Enabled() && cells.Length <= LineMemoTable::LongestLine) {
    masks = MasksOfLine(cells);
    entry = &Memo.SlotFor(masks, line);
    if (MemoHolds(*entry, masks, line)) return ReplayMemo(*entry, cells, line);
  }
  return SolveLineAfresh(line, cells, entry, masks);
}

// Most lines are found in the memo: the masks alone are read first, and
// the line is copied out only when it must be solved.
LineMasks Search::MasksOfLine(LineCells cells) const {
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
bool Search::ReplayMemo(const LineMemo& entry, LineCells cells, int32_t line) {
  Work += cells.Length;
  if (MemoContradiction(entry)) return false;
  uint64_t gained = MemoGained(entry);
  while (gained != 0) {
    const auto i = static_cast<std::size_t>(std::countr_zero(gained));
    gained &= gained - 1;
    const CellState value = (entry.GainedEmpty >> i & 1) != 0 ? CellState::Empty : CellState::Filled;
    AssignInLine(cells, line, i, value);
  }
  return true;
}

// The line solver on a copy of the line; the cells it set are assigned and
// noted in the memo `entry` (when given) with the known cells `masks`.
bool Search::SolveLineAfresh(int32_t line, LineCells cells, LineMemo* entry, const LineMasks& masks) {
  LineBuffer.resize(cells.Length);
  // Spans, not the vectors: a store through one would make the compiler
  // load the other's start again on every cell.
  const std::span<CellState> solved(LineBuffer);
  const std::span<const CellState> grid(Cells);
  for (std::size_t i = 0; i < cells.Length; ++i) solved[i] = grid[cells.First + i * cells.Step];
  const LineOutcome outcome = LineLogic.Solve(RunsOfLine(line), solved);
  Work += LineLogic.LastWork();
  if (outcome == LineOutcome::Skipped) return true;
  if (entry != nullptr) *entry = MemoOfLine(masks, line, outcome);
  if (outcome == LineOutcome::Contradiction) return false;
  // The line solver sets open cells only: a cell that differs is one it set.
  for (std::size_t i = 0; i < cells.Length; ++i) {
    if (solved[i] == grid[cells.First + i * cells.Step]) continue;
    if (entry != nullptr) NoteGained(*entry, i, solved[i]);
    AssignInLine(cells, line, i, solved[i]);
  }
  return true;
}

// Line logic from the known cells of `cells`, written back when it holds.
bool Search::SettleByLineLogic(std::span<CellState> cells) {
  Width = Clues.Width;
  Height = Clues.Height;
  PrepareCells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == CellState::Unknown) continue;
    Cells[i] = cells[i];
    --UnknownCount;
  }
  if (!Propagate()) return false;
  std::copy(Cells.begin(), Cells.end(), cells.begin());
  return true;
}

}  // namespace puzzle_search

bool RunLineLogic(const PuzzleClues& clues, std::span<CellState> cells, LineSolver& lineSolver) {
  if (!puzzle_search::ProblemWithClues(clues).empty()) return false;
  if (cells.size() != ToSize(clues.Width) * ToSize(clues.Height)) FailIndex();
  // No deadline and no budget: line logic always runs to its end.
  const SolveOptions options;
  puzzle_search::Search search(clues, options, lineSolver);
  return search.SettleByLineLogic(cells);
}
