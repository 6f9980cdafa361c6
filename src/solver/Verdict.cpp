// The questions, in the order they are answered: line logic alone, probing
// at the root, a first solution, a second one (the verdict); then, for a
// puzzle that is not unique, every open cell tried with its other value,
// which sorts out the cells that go either way.

#include <algorithm>

#include "solver/SearchState.h"

namespace puzzle_search {

namespace {

// The work one try may take in the first round of the search for another
// solution; each later round doubles it. A cell whose other value needs a
// long proof then no longer holds up the cells after it, one of which may
// show another solution at once.
constexpr std::size_t FirstTryBudget = std::size_t{1} << 21;

}  // namespace

// Line logic alone, then probing at the root (which may meet solutions on
// the way), then a first and a second solution.
Verdict Search::DecideVerdict() {
  Deadline = Options.Deadline;
  const bool consistent = Propagate();
  if (Interrupted()) return Verdict::Undecided;
  if (!consistent || UnknownCount == 0) {
    LineLogicAlone = true;
    if (!consistent) return Verdict::NoSolution;
    RecordSolution();
    return Verdict::Unique;
  }
  // From here on the same lines come back in the same states: remember
  // short lines' results.
  if (std::min(Width, Height) <= static_cast<int32_t>(LineMemoTable::LongestLine)) Memo.Enable(Width * Height);
  if (DeadlinePassed()) return Verdict::Undecided;
  // A known solution: another one is looked for near it first, before
  // probing at the root, whose work a drawing's local alternative never
  // needs.
  FirstIsKnown = TakeKnownSolution();
  if (FirstIsKnown && FindSolutionNearFirst()) return ReportNearSolution();
  RootFilledCount.assign(Cells.size(), 0);
  RootEmptyCount.assign(Cells.size(), 0);
  bool rootConsistent = ProbeToFixpoint(0, 0, FirstRound::EveryCellFrontierFirst);
  RootWork = Work;
  rootConsistent = rootConsistent && ProbeLinesAtRoot();
  // Probing leaves fewer and smaller regions open: another look near the
  // known solution.
  if (FirstIsKnown && rootConsistent && Found.empty() && UnknownCount > 0 && !Interrupted() &&
      FindSolutionNearFirst()) {
    return ReportNearSolution();
  }
  SearchStartWork = Work;
  if (Interrupted()) return Verdict::Undecided;
  PrepareHandover();
  if (Found.empty()) {
    if (!rootConsistent) return Verdict::NoSolution;
    if (UnknownCount == 0) RecordSolution();
    const TryOutcome outcome = First.empty() ? FindFirstSolution() : TryOutcome::Found;
    if (outcome == TryOutcome::Deadline) return Verdict::Undecided;
    // The whole search done: no solution, or only the first.
    if (outcome == TryOutcome::Impossible) return First.empty() ? Verdict::NoSolution : Verdict::Unique;
  }
  return FindSecondSolution();
}

// A first solution: a search without probing on a first budget (it often
// meets a solution at once), then one search with probing to the end. The
// probing search is not restarted in rounds: on a large puzzle it may need
// a long run, and every restart would walk its beginning again. It goes on
// past the first solution within PastFirstFactor times the work that took,
// and may so find a second one (in Found) or finish the whole search.
// Found when a first solution is known; Impossible when the whole search
// is done (with First the only solution, or none); Deadline.
TryOutcome Search::FindFirstSolution() {
  const std::size_t rootMark = Trail.size();
  CurrentGoal = Goal::AnySolution;
  const int32_t rootBestCell = BestCell;
  const CellState rootBestFirst = BestFirst;
  const TryOutcome plain = SearchWithin(FirstTryBudget, NodeProbing::Never, 0, rootMark);
  if (plain != TryOutcome::OutOfBudget) return plain;
  // The root is not probed again: its branch is the one probing chose.
  BestCell = rootBestCell;
  BestFirst = rootBestFirst;
  CurrentGoal = Goal::TwoSolutions;
  GoalStartWork = Work;
  const TryOutcome probing = SearchWithin(NoBudget, NodeProbing::AtEveryNode, 0, rootMark);
  return probing == TryOutcome::OutOfBudget ? TryOutcome::Found : probing;
}

// Another solution: each open cell in turn gets the value the first
// solution does not give it, and a search looks for a solution so. None
// found: the cell is fixed, and stays set for the cells after it.
Verdict Search::FindSecondSolution() {
  CurrentGoal = Goal::OtherSolution;
  ListOpenCells();
  if (!Found.empty()) {
    NoteSolution(Found);
  } else {
    SettleOpenCells(SettleUntil::SecondSolution);
  }
  if (!Second.empty()) return Verdict::NotUnique;
  return Interrupted() ? Verdict::Undecided : Verdict::Unique;
}

// The open cells at the root, each Open, in the order to try them: those
// whose other value set the fewest cells when probed first, as a loose
// cell is the likeliest to go either way.
void Search::ListOpenCells() {
  Status.assign(Cells.size(), EitherStatus::Fixed);
  Pending.clear();
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    if (Cells[i] != CellState::Unknown) continue;
    Status[i] = EitherStatus::Open;
    Pending.push_back(static_cast<int32_t>(i));
  }
  // A count is -1 (the value failed) up to the cell count: a stable
  // counting sort, in two passes, as a photo leaves millions of open cells
  // (sorting them by comparison took tenths of a second).
  const auto key = [&](int32_t cell) {
    const std::size_t i = ToSize(cell);
    return ToSize((First[i] == ::Cell::Filled ? RootEmptyCount[i] : RootFilledCount[i]) + 1);
  };
  std::size_t keys = 0;
  for (const int32_t cell : Pending) keys = std::max(keys, key(cell) + 1);
  std::vector<std::size_t> starts(keys + 1, 0);
  for (const int32_t cell : Pending) ++starts[key(cell) + 1];
  for (std::size_t k = 1; k <= keys; ++k) starts[k] += starts[k - 1];
  std::vector<int32_t> sorted(Pending.size());
  for (const int32_t cell : Pending) sorted[starts[key(cell)]++] = cell;
  Pending.swap(sorted);
}

// A solution other than the first shows every cell in which it differs.
void Search::NoteSolution(const std::vector<::Cell>& solution) {
  if (Second.empty()) Second = solution;
  for (std::size_t i = 0; i < solution.size(); ++i) {
    if (solution[i] != First[i]) Status[i] = EitherStatus::Either;
  }
}

// Gives `cell` the value the first solution does not give it and searches
// for a solution so, within `budget` work units.
TryOutcome Search::TryOtherValue(int32_t cell, std::size_t budget) {
  const std::size_t mark = Trail.size();
  Found.clear();
  Assign(cell, OtherState(StateOfBit(First[ToSize(cell)])));
  TryOutcome outcome = TryOutcome::Impossible;
  if (Propagate()) {
    outcome = SearchInRounds(budget, 1, mark);
  } else if (Interrupted()) {
    outcome = TryOutcome::Deadline;
  }
  UndoTo(mark);
  return outcome;
}

// `cell` has its first solution's value in every solution: sets it for the
// rest, and probing at the root may settle more (or meet another
// solution). False when interrupted.
bool Search::FixCell(int32_t cell) {
  Status[ToSize(cell)] = EitherStatus::Fixed;
  const std::size_t mark = Trail.size();
  Done = false;
  Found.clear();
  Assign(cell, StateOfBit(First[ToSize(cell)]));
  // Never a contradiction: the first solution fits every fixed cell.
  if (Propagate()) ProbeToFixpoint(0, mark, FirstRound::ChangedLines);
  NoteRootCells(mark);
  if (!Found.empty()) NoteSolution(Found);
  Done = false;
  return !Interrupted();
}

// Settles the pending cells: each is tried with its other value, in rounds
// whose work budget doubles, until each is fixed or goes either way, or
// (SettleUntil::SecondSolution) until a solution other than the first is
// known. False when interrupted; the cells not settled stay pending.
bool Search::SettleOpenCells(SettleUntil until) {
  std::size_t budget = std::max(FirstTryBudget, RootWork);
  std::vector<int32_t> postponed;
  while (!Pending.empty()) {
    postponed.clear();
    for (std::size_t next = 0; next < Pending.size(); ++next) {
      const int32_t cell = Pending[next];
      const std::size_t i = ToSize(cell);
      if (Cells[i] != CellState::Unknown || Status[i] == EitherStatus::Either) continue;
      const bool stop = until == SettleUntil::SecondSolution && !Second.empty();
      const TryOutcome outcome = stop ? TryOutcome::Deadline : TryOtherValue(cell, budget);
      if (outcome == TryOutcome::Found) NoteSolution(Found);
      if (outcome == TryOutcome::OutOfBudget) postponed.push_back(cell);
      if (outcome == TryOutcome::Impossible && FixCell(cell)) continue;
      if (outcome == TryOutcome::Deadline || Interrupted()) {
        Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(next));
        Pending.insert(Pending.end(), postponed.begin(), postponed.end());
        return stop;
      }
    }
    Pending.swap(postponed);
    budget = budget > NoBudget / 2 ? NoBudget : budget * 2;
  }
  return true;
}

// For a puzzle that is not unique: every open cell is tried, within its own
// time, which gives the exact set of cells that go either way (or those
// found so far, and the cells still open).
void Search::SortOutEitherCells(SolveResult& result) {
  InterruptedBy = Interruption::None;
  Deadline = Options.Deadline;
  if (Options.EitherCellsBudget) Deadline = Clock::now() + *Options.EitherCellsBudget;
  SettleOpenCells(SettleUntil::EveryCellSettled);
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    // Cells that line logic set after others were fixed are fixed too.
    if (Status[i] == EitherStatus::Open && Cells[i] != CellState::Unknown) Status[i] = EitherStatus::Fixed;
    if (Status[i] == EitherStatus::Either) ++result.EitherCount;
    if (Status[i] == EitherStatus::Open) ++result.OpenCount;
  }
  result.CellStatus = Status;
}

SolveResult Search::ResultOf(Verdict verdict) const {
  SolveResult result;
  result.Outcome = verdict;
  result.LineLogicAlone = LineLogicAlone;
  result.SatDecided = SatDecided;
  result.FoundNearKnown = FoundNearKnown && verdict == Verdict::NotUnique;
  result.SearchNodes = std::max<int64_t>(Nodes, 1);
  result.Probes = Probes;
  result.GuessDepth = MaxDepth;
  result.First = First;
  if (verdict == Verdict::NotUnique) result.Second = Second;
  return result;
}

}  // namespace puzzle_search
