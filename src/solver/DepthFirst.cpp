// The depth-first search: from the current state, branch on a cell (the
// one probing chose, or the first open cell of the tightest row), line
// logic and probing at each node, until a solution meets the goal, the
// subtree is exhausted, or the work budget or the time runs out.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "solver/SearchState.h"

namespace puzzle_search {

namespace {

// The share of each round's budget a search without probing gets first
// (chosen by measurement on the benchmark's puzzles, as is the first
// budget):
// its nodes cost a line-logic pass only, so it walks many more of them and
// often meets a solution long before the probing search would; the probing
// search prunes better and proves faster that there is none.
constexpr std::size_t PlainShareDivisor = 2;

// After the search with probing met a first solution, it goes on for this
// many times the work the first solution took: going back from it often
// proves at once that there is no other, or meets one.
constexpr std::size_t PastFirstFactor = 2;

}  // namespace

// Every cell is known: the first solution, one equal to it, or another
// one, which settles the question whatever the goal.
void Search::RecordSolution() {
  std::vector<::Cell> solution(Cells.size());
  for (std::size_t i = 0; i < Cells.size(); ++i) {
    solution[i] = Cells[i] == CellState::Filled ? ::Cell::Filled : ::Cell::Empty;
  }
  if (First.empty()) {
    First = std::move(solution);
    if (CurrentGoal == Goal::AnySolution) Done = true;
    if (CurrentGoal == Goal::TwoSolutions) {
      BudgetEnd = Work + std::min(Work - GoalStartWork, NoBudget / 4) * PastFirstFactor;
    }
    return;
  }
  if (solution == First) return;
  Found = std::move(solution);
  Done = true;
}

namespace {

// The open cells among `count` cells from `first`, eight at a time: a
// cell's state is one byte, Unknown 0, Filled 1 and Empty 2, so a byte is
// known exactly when one of its two lowest bits is set. The search asks
// this of every row at every node, where a byte at a time was the larger
// part of its time on large pictures.
int32_t OpenCellsAmong(const CellState* first, int32_t count) {
  constexpr uint64_t LowBits = 0x0101010101010101u;
  int32_t known = 0;
  int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    uint64_t word = 0;
    std::memcpy(&word, first + x, sizeof word);
    // One bit a known byte, summed into the top byte (at most 8).
    known += static_cast<int32_t>((((word | (word >> 1)) & LowBits) * LowBits) >> 56);
  }
  for (; x < count; ++x) known += first[x] != CellState::Unknown ? 1 : 0;
  return count - known;
}

}  // namespace

// The branch of a node without a probed best cell: the first open cell of
// the row with the fewest open cells (the first such row), where a guess
// is the likeliest to be settled (or refuted) by line logic soon.
int32_t Search::BranchCellOfTightestRow() const {
  int32_t bestRow = -1;
  int32_t bestOpen = Width + 1;
  for (int32_t row = 0; row < Height && bestOpen > 1; ++row) {
    const int32_t open = OpenCellsAmong(Cells.data() + ToSize(row) * ToSize(Width), Width);
    if (open > 0 && open < bestOpen) {
      bestOpen = open;
      bestRow = row;
    }
  }
  if (bestRow < 0) return -1;
  const std::size_t rowStart = ToSize(bestRow) * ToSize(Width);
  for (int32_t x = 0; x < Width; ++x) {
    if (Cells[rowStart + ToSize(x)] == CellState::Unknown) return static_cast<int32_t>(rowStart) + x;
  }
  return -1;
}

// A node of the depth-first search: a solution, a dead end, or a branch.
// On a branch, pushes its frame and sets the first value to try (line
// logic still to run) and returns true.
bool Search::VisitNode(int32_t depth, std::size_t& nodeMark) {
  ++Nodes;
  MaxDepth = std::max(MaxDepth, depth);
  if (UnknownCount == 0) {
    RecordSolution();
    return false;
  }
  if (ProbeInSearch == NodeProbing::Never) {
    BestCell = -1;
  } else if (!ProbeToFixpoint(depth, nodeMark, FirstRound::ChangedLines)) {
    return false;
  }
  if (UnknownCount == 0) {
    RecordSolution();
    return false;
  }
  int32_t cell = BestCell;
  if (cell < 0 || Cell(cell) != CellState::Unknown) cell = BranchCellOfTightestRow();
  // Once a first solution is known, its value first: a search for another
  // solution then stays near it, where another one is most often found.
  const CellState value = First.empty() ? BestFirst : StateOfBit(First[ToSize(cell)]);
  nodeMark = Trail.size();
  Frames.push_back(Frame{cell, OtherState(value), nodeMark});
  Assign(cell, value);
  return true;
}

// Back to the deepest branch above `base` with a value still to try, and
// into it. False when none is left (the state is then as the search found
// it) or the search stopped.
bool Search::NextBranch(std::size_t base, std::size_t& nodeMark) {
  while (Frames.size() > base) {
    Frame& frame = Frames.back();
    UndoTo(frame.Mark);
    if (frame.Remaining == CellState::Unknown) {
      Frames.pop_back();
      continue;
    }
    const CellState value = frame.Remaining;
    frame.Remaining = CellState::Unknown;
    nodeMark = frame.Mark;
    Assign(frame.Cell, value);
    if (Propagate()) return true;
    if (Stopped()) return false;
  }
  return false;
}

// Depth-first search from the current state, without recursion (a large
// picture can need a deep search), probing at every node when
// ProbeInSearch says so. `entryMark` is the trail position from which the
// current state is new to probing. Returns with the state as it found it
// when the subtree is exhausted; when it stops early the caller undoes.
void Search::Explore(int32_t baseDepth, std::size_t entryMark) {
  const std::size_t base = Frames.size();
  std::size_t nodeMark = entryMark;
  bool enter = true;
  while (!Stopped()) {
    if (enter) {
      const int32_t depth = baseDepth + static_cast<int32_t>(Frames.size() - base);
      if (VisitNode(depth, nodeMark)) {
        enter = Propagate();
        continue;
      }
      if (Stopped()) break;
    }
    enter = NextBranch(base, nodeMark);
    if (!enter) break;
  }
  Frames.resize(base);
}

// A search from the current state within `budget` work units, probing at
// every node or not; leaves the state as it found it.
TryOutcome Search::SearchWithin(std::size_t budget, NodeProbing probing, int32_t baseDepth, std::size_t entryMark) {
  const std::size_t mark = Trail.size();
  Done = false;
  BudgetEnd = budget > NoBudget - Work ? NoBudget : Work + budget;
  ProbeInSearch = probing;
  Explore(baseDepth, entryMark);
  UndoTo(mark);
  ProbeInSearch = NodeProbing::AtEveryNode;
  BudgetEnd = NoBudget;
  const bool found = Done;
  Done = false;
  if (found) return TryOutcome::Found;
  if (InterruptedBy == Interruption::Budget) {
    InterruptedBy = Interruption::None;
    return TryOutcome::OutOfBudget;
  }
  return Interrupted() ? TryOutcome::Deadline : TryOutcome::Impossible;
}

// A search without probing on a share of `budget`, then one with probing
// on all of it: the first that settles the question answers.
TryOutcome Search::SearchInRounds(std::size_t budget, int32_t baseDepth, std::size_t entryMark) {
  const TryOutcome plain = SearchWithin(budget / PlainShareDivisor, NodeProbing::Never, baseDepth, entryMark);
  if (plain != TryOutcome::OutOfBudget) return plain;
  return SearchWithin(budget, NodeProbing::AtEveryNode, baseDepth, entryMark);
}

}  // namespace puzzle_search
