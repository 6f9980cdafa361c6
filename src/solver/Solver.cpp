#include "solver/Solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "core/Checked.h"
#include "solver/SatSolver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Work units (see LineSolver::LastWork) between two looks at the clock.
constexpr std::size_t ClockInterval = std::size_t{1} << 16;

// The work one try may take in the first round of the search for another
// solution; each later round doubles it. A cell whose other value needs a
// long proof then no longer holds up the cells after it, one of which may
// show another solution at once.
constexpr std::size_t FirstTryBudget = std::size_t{1} << 21;

// The share of each round's budget a search without probing gets first
// (chosen by measurement on the benchmark's puzzles, as is the first
// budget):
// its nodes cost a line-logic pass only, so it walks many more of them and
// often meets a solution long before the probing search would; the probing
// search prunes better and proves faster that there is none.
constexpr std::size_t PlainShareDivisor = 2;

// Lines with at most this many placements, and runs, are probed at the
// root (the runs bound the depth of the recursion that lists placements).
constexpr std::size_t LineProbeLimit = 4096;
constexpr std::size_t LineProbeMaxRuns = 256;
// The entries of a line's table of placement counts (8 bytes each).
constexpr std::size_t LineCountLimit = std::size_t{1} << 20;

// After the search with probing met a first solution, it goes on for this
// many times the work the first solution took: going back from it often
// proves at once that there is no other, or meets one.
constexpr std::size_t PastFirstFactor = 2;

// A line's placement count to be counted again, and that of a line probed
// (or too large to count).
constexpr double StaleCount = -1;
constexpr double ProbedCount = std::numeric_limits<double>::infinity();

constexpr std::size_t NoBudget = std::numeric_limits<std::size_t>::max();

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

bool MemoHolds(const LineMemo& entry, uint64_t filled, uint64_t empty, int32_t line) {
  return entry.Line == line && (entry.FilledOrGained & ~entry.EmptyOrGained) == filled &&
         (entry.EmptyOrGained & ~entry.FilledOrGained) == empty;
}

uint64_t MemoGained(const LineMemo& entry) { return entry.FilledOrGained & entry.EmptyOrGained; }

bool MemoContradiction(const LineMemo& entry) { return (entry.GainedEmpty & ~MemoGained(entry)) != 0; }

// Entries of the line memo: 128 for each cell, as a power of two, from 256
// to 2^17 (4 MB), so that small puzzles do not pay for a large memo.
std::size_t LineMemoSize(int32_t cellCount) {
  std::size_t size = 256;
  while (size < ToSize(cellCount) * 128 && size < (std::size_t{1} << 17)) size *= 2;
  return size;
}

uint64_t MixLineKey(uint64_t filled, uint64_t empty, int32_t line) {
  uint64_t h = filled * 0x9E3779B97F4A7C15u ^ (empty + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu ^
               static_cast<uint64_t>(static_cast<uint32_t>(line)) * 0x165667B19E3779F9u;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 32;
  return h;
}

std::string ProblemWithLines(const std::vector<RunList>& lines, int32_t length, const char* kind) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    for (const int32_t run : lines[index]) {
      if (run < 1 || run > length) {
        return std::string(kind) + " " + std::to_string(index + 1) + " has a run of " + std::to_string(run) +
               ", not between 1 and " + std::to_string(length);
      }
    }
  }
  return "";
}

// Why `clues` cannot be solved at all; empty when they can be tried.
std::string ProblemWithClues(const PuzzleClues& clues) {
  if (clues.Width < 0 || clues.Height < 0) return "the width and height must not be negative";
  if (clues.Rows.size() != static_cast<std::size_t>(clues.Height) ||
      clues.Columns.size() != static_cast<std::size_t>(clues.Width)) {
    return "the clues do not give one line for every row and column";
  }
  if (int64_t{clues.Width} * int64_t{clues.Height} > std::numeric_limits<int32_t>::max()) {
    return "the grid has too many cells";
  }
  const std::string rows = ProblemWithLines(clues.Rows, clues.Width, "row");
  return rows.empty() ? ProblemWithLines(clues.Columns, clues.Height, "column") : rows;
}

CellState StateOfBit(uint8_t bit) { return bit == 1 ? CellState::Filled : CellState::Empty; }
CellState OtherState(CellState state) { return state == CellState::Filled ? CellState::Empty : CellState::Filled; }

class Search {
 public:
  Search(const PuzzleClues& clues, const SolveOptions& options)
      : Clues(clues), Options(options), LineLogic(options.LineTableLimit) {}

  SolveResult Run();

 private:
  // When the search stops on finding a solution.
  enum class Goal {
    KeepGoing,      // never: probing at the root collects what it meets
    AnySolution,    // at the first solution
    OtherSolution,  // at a solution other than the first one found
    // At a second solution, within a budget from the first one on: the
    // work the first one took, PastFirstFactor times.
    TwoSolutions,
  };

  // Why the work was cut short.
  enum class Interruption {
    None,
    Deadline,  // the time allowed has passed
    Budget,    // the work budget of one try is spent
    Handover,  // the search had its share of work: the SAT solver decides
  };

  // What probing one cell came to.
  enum class ProbeOutcome {
    Open,        // both values possible; the cell stays open
    Settled,     // one value led to a contradiction: the other one is set
    NoSolution,  // both values lead to a contradiction
    Stopped,     // interrupted, or a solution ended the search
  };

  // What a search within a work budget came to.
  enum class TryOutcome {
    Found,        // a solution that meets the goal
    Impossible,   // no such solution below the state searched
    OutOfBudget,  // not settled within the work budget
    Deadline,     // the time allowed has passed
  };

  // A branch of the depth-first search: the cell guessed, the value still to
  // try (Unknown once both were tried) and the trail length before it.
  struct Frame {
    int32_t Cell;
    CellState Remaining;
    std::size_t Mark;
  };

  // Lines: rows 0..Height-1, then columns.
  int32_t LineCount() const { return Height + Width; }
  int32_t RowLine(int32_t cell) const { return cell / Width; }
  int32_t ColumnLine(int32_t cell) const { return Height + cell % Width; }
  CellState& Cell(int32_t cell) { return Cells[ToSize(cell)]; }

  // The state and its changes.
  void Prepare();
  void MarkDirty(int32_t line);
  void ClearQueue();
  void Assign(int32_t cell, CellState value, int32_t exceptLine = -1);
  void UndoTo(std::size_t mark);
  bool Interrupted() const { return InterruptedBy != Interruption::None; }
  bool Stopped() const { return Interrupted() || Done; }
  bool ClockExpired();

  // Line logic.
  bool Propagate();
  bool SolveLine(int32_t line);
  void ApplyMemo(const LineMemo& entry, std::size_t first, std::size_t step, int32_t line);

  // Probing.
  void CollectCandidates(std::size_t since);
  int32_t KnownNeighbours(int32_t cell) const;
  void QueueByKnownNeighbours(int32_t cell);
  void QueueNeighboursOfCellsSetSince(std::size_t since);
  int32_t NextFrontierCell();
  bool ProbeEveryCellFrontierFirst(int32_t depth);
  bool ProbeToFixpoint(int32_t depth, std::size_t since, bool everyCell);
  ProbeOutcome ProbeCell(int32_t cell, int32_t depth, int64_t& bestScore);
  bool TryValue(int32_t cell, CellState value, bool& works);

  // Probing whole lines at the root.
  struct LineCells {
    std::size_t First;   // the index of the line's first cell
    std::size_t Step;    // from one cell of the line to the next
    std::size_t Length;  // cells in the line
  };
  LineCells CellsOfLine(int32_t line) const;
  const RunList& RunsOfLine(int32_t line) const;
  bool CanCountPlacements(int32_t line) const;
  double CountPlacements(int32_t line);
  int32_t NextLineToProbe();
  void MarkCountsStale(std::size_t since);
  bool ProbeLinesAtRoot();
  ProbeOutcome ProbeLine(int32_t line);
  bool TryPlacements(int32_t line, std::size_t run, std::size_t end);
  bool TryPlacement(int32_t line);

  // The depth-first search.
  void RecordSolution();
  int32_t BranchCellOfTightestRow() const;
  void Explore(int32_t baseDepth, std::size_t entryMark);
  bool VisitNode(int32_t depth, std::size_t& nodeMark);
  bool NextBranch(std::size_t base, std::size_t& nodeMark);

  // The questions, in the order they are answered.
  Verdict DecideVerdict();
  TryOutcome FindFirstSolution();
  Verdict FindSecondSolution();
  void ListOpenCells();
  bool SettleOpenCells(bool stopAtSecond);
  TryOutcome SearchWithin(std::size_t budget, bool probing, int32_t baseDepth, std::size_t entryMark);
  TryOutcome SearchInRounds(std::size_t budget, int32_t baseDepth, std::size_t entryMark);
  TryOutcome TryOtherValue(int32_t cell, std::size_t budget);
  bool FixCell(int32_t cell);
  void NoteSolution(const std::vector<uint8_t>& solution);
  void SortOutEitherCells(SolveResult& result);
  SolveResult ResultOf(Verdict verdict) const;
  Verdict FinishWithSat(Verdict verdict);

  const PuzzleClues& Clues;
  const SolveOptions& Options;
  LineSolver LineLogic;
  int32_t Width = 0;
  int32_t Height = 0;

  std::vector<CellState> Cells;
  std::vector<int32_t> Trail;
  int32_t UnknownCount = 0;

  // Dirty lines, first in first out, each at most once.
  std::vector<int32_t> Queue;
  std::vector<uint8_t> Queued;
  std::size_t QueueHead = 0;
  std::size_t QueueCount = 0;

  std::vector<CellState> LineBuffer;
  std::vector<LineMemo> Memo;
  std::vector<std::pair<int32_t, CellState>> ProbeChanges;
  std::vector<std::pair<int32_t, CellState>> Common;
  std::vector<Frame> Frames;

  // Cells to probe: the open cells of the lines that changed.
  std::vector<int32_t> Candidates;
  std::vector<int32_t> Round;
  std::vector<uint32_t> LineStamp;
  std::vector<uint32_t> CellStamp;
  std::vector<int32_t> TouchedLines;
  // The first round at the root: open cells by their count of known
  // neighbours, 0 to 4.
  std::array<std::vector<int32_t>, 5> Frontier;
  uint32_t Stamp = 0;

  // At the root: how many cells each value of each cell set when probed.
  std::vector<int32_t> RootFilledCount;
  std::vector<int32_t> RootEmptyCount;

  // Line probing: Ways[run * (length + 1) + i] counts the placements of
  // the line's runs before `run` in its first i cells that fit what is
  // known; BlockBefore[i] the cells before i that may be filled, counted
  // back to the first one that is empty. Placement holds the placement
  // being tried, Agreed what every working placement so far set alike.
  std::vector<double> Ways;
  std::vector<int32_t> BlockBefore;
  std::vector<CellState> Placement;
  std::vector<std::pair<int32_t, CellState>> Agreed;
  int64_t WorkingPlacements = 0;
  std::size_t LineProbeWorkEnd = 0;  // the probe of a line stops past this work
  bool LineProbeCutShort = false;    // the probe of the line ended there
  // Each line's placement count at the root: StaleCount until counted
  // again, ProbedCount once probed.
  std::vector<double> PlacementCounts;

  // The branch chosen by the last probing round.
  int32_t BestCell = -1;
  CellState BestFirst = CellState::Filled;

  Goal CurrentGoal = Goal::KeepGoing;
  bool Done = false;
  Interruption InterruptedBy = Interruption::None;
  std::optional<Clock::time_point> Deadline;
  std::size_t Work = 0;
  std::size_t NextClockCheck = ClockInterval;
  std::size_t BudgetEnd = NoBudget;
  std::size_t RootWork = 0;       // the work of line logic and probing cells at the root
  std::size_t GoalStartWork = 0;  // the work done when the search for CurrentGoal began
  // See SolveOptions::SatHandoverWork: counted from SearchStartWork, the
  // work done when everything at the root (line probing too) was done.
  std::size_t HandoverWork = NoBudget;
  std::size_t SearchStartWork = 0;

  bool ProbeInSearch = true;  // whether the search probes at each node
  bool LineLogicAlone = false;
  bool SatDecided = false;
  std::vector<uint8_t> First;   // the first solution found
  std::vector<uint8_t> Found;   // a solution other than First
  std::vector<uint8_t> Second;  // the first such solution, for the report
  int32_t MaxDepth = 0;
  int64_t Nodes = 0;
  int64_t Probes = 0;

  // The cells open after probing at the root: their status, and those
  // still to settle in the order to try them.
  std::vector<EitherStatus> Status;
  std::vector<int32_t> Pending;
};

void Search::Prepare() {
  const std::size_t cellCount = ToSize(Width * Height);
  Cells.assign(cellCount, CellState::Unknown);
  UnknownCount = Width * Height;
  Trail.reserve(cellCount);
  Queue.assign(ToSize(LineCount()), 0);
  Queued.assign(ToSize(LineCount()), 0);
  LineStamp.assign(ToSize(LineCount()), 0);
  CellStamp.assign(cellCount, 0);
  for (int32_t line = 0; line < LineCount(); ++line) MarkDirty(line);
}

void Search::MarkDirty(int32_t line) {
  const std::size_t index = ToSize(line);
  if (Queued[index] != 0) return;
  Queued[index] = 1;
  // Each line is queued at most once, so the slot wraps at most once.
  std::size_t slot = QueueHead + QueueCount;
  if (slot >= Queue.size()) slot -= Queue.size();
  Queue[slot] = line;
  ++QueueCount;
}

void Search::ClearQueue() {
  while (QueueCount > 0) {
    Queued[ToSize(Queue[QueueHead])] = 0;
    QueueHead = QueueHead + 1 == Queue.size() ? 0 : QueueHead + 1;
    --QueueCount;
  }
}

void Search::Assign(int32_t cell, CellState value, int32_t exceptLine) {
  Cell(cell) = value;
  Trail.push_back(cell);
  --UnknownCount;
  const int32_t row = RowLine(cell);
  const int32_t column = ColumnLine(cell);
  if (row != exceptLine) MarkDirty(row);
  if (column != exceptLine) MarkDirty(column);
}

void Search::UndoTo(std::size_t mark) {
  while (Trail.size() > mark) {
    Cell(Trail.back()) = CellState::Unknown;
    Trail.pop_back();
    ++UnknownCount;
  }
}

// True once the try's work budget is spent or the deadline has passed; the
// clock is read only every ClockInterval work units.
bool Search::ClockExpired() {
  if (Work >= BudgetEnd) InterruptedBy = Interruption::Budget;
  if (CurrentGoal != Goal::KeepGoing && Work - SearchStartWork >= HandoverWork) {
    InterruptedBy = Interruption::Handover;
  }
  if (Interrupted()) return true;
  if (Work < NextClockCheck) return false;
  NextClockCheck = Work + ClockInterval;
  if (Deadline && Clock::now() >= *Deadline) InterruptedBy = Interruption::Deadline;
  return Interrupted();
}

// Sets the cells a remembered result set that are open now, in the order
// of the line, visiting only those cells.
void Search::ApplyMemo(const LineMemo& entry, std::size_t first, std::size_t step, int32_t line) {
  uint64_t gained = MemoGained(entry);
  while (gained != 0) {
    const auto i = static_cast<std::size_t>(std::countr_zero(gained));
    gained &= gained - 1;
    const CellState value = (entry.GainedEmpty >> i & 1) != 0 ? CellState::Empty : CellState::Filled;
    Assign(static_cast<int32_t>(first + i * step), value, line);
  }
}

// Line solving of one line; false on a contradiction. Lines of up to 64
// cells go through the memo first: probing meets the same line in the same
// state again and again.
bool Search::SolveLine(int32_t line) {
  const auto [first, step, length] = CellsOfLine(line);
  LineBuffer.resize(length);
  uint64_t filled = 0;
  uint64_t empty = 0;
  LineMemo* entry = nullptr;
  if (!Memo.empty() && length <= 64) {
    // Most lines are found in the memo: the masks alone are read first, and
    // the line is copied out only when it must be solved.
    for (std::size_t i = 0; i < LineBuffer.size(); ++i) {
      const CellState value = Cells[first + i * step];
      filled |= uint64_t{value == CellState::Filled} << i;
      empty |= uint64_t{value == CellState::Empty} << i;
    }
    entry = &Memo[MixLineKey(filled, empty, line) & (Memo.size() - 1)];
    if (MemoHolds(*entry, filled, empty, line)) {
      Work += LineBuffer.size();
      if (MemoContradiction(*entry)) return false;
      ApplyMemo(*entry, first, step, line);
      return true;
    }
  }
  for (std::size_t i = 0; i < LineBuffer.size(); ++i) LineBuffer[i] = Cells[first + i * step];
  const RunList& runs = RunsOfLine(line);
  const LineOutcome outcome = LineLogic.Solve(runs, LineBuffer);
  Work += LineLogic.LastWork();
  if (outcome == LineOutcome::Skipped) return true;
  if (entry != nullptr) {
    const uint64_t contradiction = outcome == LineOutcome::Contradiction ? ~uint64_t{0} : 0;
    *entry = LineMemo{filled, empty, contradiction, line};
  }
  if (outcome == LineOutcome::Contradiction) return false;
  for (std::size_t i = 0; i < LineBuffer.size(); ++i) {
    const std::size_t cell = first + i * step;
    if (Cells[cell] == CellState::Unknown && LineBuffer[i] != CellState::Unknown) {
      if (entry != nullptr) {
        entry->FilledOrGained |= uint64_t{1} << i;
        entry->EmptyOrGained |= uint64_t{1} << i;
        if (LineBuffer[i] == CellState::Empty) entry->GainedEmpty |= uint64_t{1} << i;
      }
      Assign(static_cast<int32_t>(cell), LineBuffer[i], line);
    }
  }
  return true;
}

// Line logic until no dirty line is left; false on a contradiction or when
// the work was interrupted (Interrupted() tells which).
bool Search::Propagate() {
  while (QueueCount > 0) {
    if (ClockExpired()) {
      ClearQueue();
      return false;
    }
    const int32_t line = Queue[QueueHead];
    QueueHead = QueueHead + 1 == Queue.size() ? 0 : QueueHead + 1;
    --QueueCount;
    Queued[ToSize(line)] = 0;
    if (!SolveLine(line)) {
      ClearQueue();
      return false;
    }
  }
  return true;
}

void Search::RecordSolution() {
  std::vector<uint8_t> solution(Cells.size());
  for (std::size_t i = 0; i < Cells.size(); ++i) solution[i] = Cells[i] == CellState::Filled ? 1 : 0;
  if (First.empty()) {
    First = std::move(solution);
    if (CurrentGoal == Goal::AnySolution) Done = true;
    if (CurrentGoal == Goal::TwoSolutions) {
      BudgetEnd = Work + std::min(Work - GoalStartWork, NoBudget / 4) * PastFirstFactor;
    }
    return;
  }
  if (solution == First) return;
  // A second solution settles the question whatever the goal.
  Found = std::move(solution);
  Done = true;
}

// The open cells of every line that holds a cell set since trail position
// `since`, into Candidates.
void Search::CollectCandidates(std::size_t since) {
  ++Stamp;
  TouchedLines.clear();
  for (std::size_t t = since; t < Trail.size(); ++t) {
    for (const int32_t line : {RowLine(Trail[t]), ColumnLine(Trail[t])}) {
      if (LineStamp[ToSize(line)] == Stamp) continue;
      LineStamp[ToSize(line)] = Stamp;
      TouchedLines.push_back(line);
    }
  }
  Candidates.clear();
  for (const int32_t line : TouchedLines) {
    const bool isRow = line < Height;
    const int32_t index = isRow ? line : line - Height;
    const int32_t length = isRow ? Width : Height;
    for (int32_t i = 0; i < length; ++i) {
      const int32_t cell = isRow ? index * Width + i : i * Width + index;
      if (Cell(cell) != CellState::Unknown || CellStamp[ToSize(cell)] == Stamp) continue;
      CellStamp[ToSize(cell)] = Stamp;
      Candidates.push_back(cell);
    }
  }
  std::sort(Candidates.begin(), Candidates.end());
}

// Queues an open cell to probe by its count of known neighbours.
void Search::QueueByKnownNeighbours(int32_t cell) {
  Frontier[ToSize(KnownNeighbours(cell))].push_back(cell);
}

// Queues the open neighbours of the cells set since trail position
// `since` again: they have more known neighbours now.
void Search::QueueNeighboursOfCellsSetSince(std::size_t since) {
  for (std::size_t t = since; t < Trail.size(); ++t) {
    const int32_t cell = Trail[t];
    const int32_t x = cell % Width;
    const int32_t y = cell / Width;
    if (x > 0 && Cell(cell - 1) == CellState::Unknown) QueueByKnownNeighbours(cell - 1);
    if (x < Width - 1 && Cell(cell + 1) == CellState::Unknown) QueueByKnownNeighbours(cell + 1);
    if (y > 0 && Cell(cell - Width) == CellState::Unknown) QueueByKnownNeighbours(cell - Width);
    if (y < Height - 1 && Cell(cell + Width) == CellState::Unknown) QueueByKnownNeighbours(cell + Width);
  }
}

// The open cell not probed yet in this round (CellStamp) with the most
// known neighbours; -1 when none is left. A cell queued under fewer than
// it has now is queued again under its count.
int32_t Search::NextFrontierCell() {
  int32_t known = 4;
  while (known >= 0) {
    std::vector<int32_t>& queue = Frontier[ToSize(known)];
    if (queue.empty()) {
      --known;
      continue;
    }
    const int32_t cell = queue.back();
    queue.pop_back();
    if (Cell(cell) != CellState::Unknown || CellStamp[ToSize(cell)] == Stamp) continue;
    const int32_t now = KnownNeighbours(cell);
    if (now == known) return cell;
    Frontier[ToSize(now)].push_back(cell);
    known = std::max(known, now);
  }
  return -1;
}

// A first round of probing: every open cell once, those with the most
// known neighbours (the edge of the grid counts as known) first, and the
// neighbours of the cells each probe settles moved up: a probe next to
// what is known settles a cell far more often (pbnsolve probes next to
// known cells only). As ProbeToFixpoint's rounds, it leaves its best
// branch cell in BestCell.
bool Search::ProbeEveryCellFrontierFirst(int32_t depth) {
  for (std::vector<int32_t>& queue : Frontier) queue.clear();
  for (int32_t cell = Width * Height - 1; cell >= 0; --cell) {
    if (Cell(cell) == CellState::Unknown) QueueByKnownNeighbours(cell);
  }
  ++Stamp;
  BestCell = -1;
  int64_t bestScore = -1;
  for (int32_t cell = NextFrontierCell(); cell >= 0 && UnknownCount > 0; cell = NextFrontierCell()) {
    CellStamp[ToSize(cell)] = Stamp;
    const std::size_t mark = Trail.size();
    const ProbeOutcome outcome = ProbeCell(cell, depth, bestScore);
    if (outcome == ProbeOutcome::NoSolution || outcome == ProbeOutcome::Stopped) return false;
    QueueNeighboursOfCellsSetSince(mark);
  }
  return true;
}

int32_t Search::KnownNeighbours(int32_t cell) const {
  const int32_t x = cell % Width;
  const int32_t y = cell / Width;
  const auto known = [&](int32_t other) { return Cells[ToSize(other)] != CellState::Unknown; };
  return int32_t{x == 0 || known(cell - 1)} + int32_t{x == Width - 1 || known(cell + 1)} +
         int32_t{y == 0 || known(cell - Width)} + int32_t{y == Height - 1 || known(cell + Width)};
}

// The branch of a node without a probed best cell: the first open cell of
// the row with the fewest open cells, where a guess is the likeliest to be
// settled (or refuted) by line logic soon.
int32_t Search::BranchCellOfTightestRow() const {
  int32_t best = -1;
  int32_t bestOpen = Width + 1;
  for (int32_t row = 0; row < Height; ++row) {
    const std::size_t rowStart = ToSize(row) * ToSize(Width);
    int32_t open = 0;
    int32_t first = -1;
    for (int32_t x = 0; x < Width; ++x) {
      if (Cells[rowStart + ToSize(x)] != CellState::Unknown) continue;
      if (first < 0) first = static_cast<int32_t>(rowStart) + x;
      ++open;
    }
    if (open > 0 && open < bestOpen) {
      bestOpen = open;
      best = first;
    }
  }
  return best;
}

// Gives `cell` the value `value` and runs line logic; `works` says whether
// that held. False when the search must stop (interrupted, or a solution
// met on the way ended it); the try stays in place otherwise.
bool Search::TryValue(int32_t cell, CellState value, bool& works) {
  Assign(cell, value);
  works = Propagate();
  if (Interrupted()) return false;
  if (works && UnknownCount == 0) RecordSolution();
  return !Done;
}

// Tries `cell` both ways, with line logic after each try. A value that
// leads to a contradiction gives the cell the other value; cells that both
// values set alike are set. Keeps the cell whose two tries set the most
// cells (the product of the two counts) as the best branch.
Search::ProbeOutcome Search::ProbeCell(int32_t cell, int32_t depth, int64_t& bestScore) {
  ++Probes;
  MaxDepth = std::max(MaxDepth, depth + 1);
  const std::size_t mark = Trail.size();
  const auto stop = [&] {
    UndoTo(mark);
    return ProbeOutcome::Stopped;
  };

  bool filledWorks = false;
  if (!TryValue(cell, CellState::Filled, filledWorks)) return stop();
  ProbeChanges.clear();
  for (std::size_t i = mark + 1; i < Trail.size(); ++i) {
    ProbeChanges.emplace_back(Trail[i], Cell(Trail[i]));
  }
  const std::size_t filledCount = Trail.size() - mark;
  UndoTo(mark);

  bool emptyWorks = false;
  if (!TryValue(cell, CellState::Empty, emptyWorks)) return stop();
  const std::size_t emptyCount = Trail.size() - mark;
  if (depth == 0 && !RootFilledCount.empty()) {
    RootFilledCount[ToSize(cell)] = filledWorks ? static_cast<int32_t>(filledCount) : -1;
    RootEmptyCount[ToSize(cell)] = emptyWorks ? static_cast<int32_t>(emptyCount) : -1;
  }

  if (!filledWorks && !emptyWorks) {
    UndoTo(mark);
    return ProbeOutcome::NoSolution;
  }
  if (!filledWorks) return ProbeOutcome::Settled;  // the empty try stands
  Common.clear();
  if (emptyWorks) {
    for (const auto& change : ProbeChanges) {
      if (Cell(change.first) == change.second) Common.push_back(change);
    }
  }
  UndoTo(mark);
  if (!emptyWorks) {
    Assign(cell, CellState::Filled);
    return Propagate() ? ProbeOutcome::Settled : ProbeOutcome::NoSolution;
  }
  if (!Common.empty()) {
    for (const auto& [other, value] : Common) Assign(other, value);
    // Every probe starts from a state line logic has finished with.
    if (!Propagate()) return ProbeOutcome::NoSolution;
  }
  const int64_t score = static_cast<int64_t>(filledCount) * static_cast<int64_t>(emptyCount);
  if (score > bestScore) {
    bestScore = score;
    BestCell = cell;
    BestFirst = filledCount <= emptyCount ? CellState::Filled : CellState::Empty;
  }
  return ProbeOutcome::Open;
}

Search::LineCells Search::CellsOfLine(int32_t line) const {
  if (line < Height) return LineCells{ToSize(line) * ToSize(Width), 1, ToSize(Width)};
  return LineCells{ToSize(line - Height), ToSize(Width), ToSize(Height)};
}

const RunList& Search::RunsOfLine(int32_t line) const {
  return line < Height ? Clues.Rows[ToSize(line)] : Clues.Columns[ToSize(line - Height)];
}

// The placements of the line's runs that fit its known cells (as a double:
// only compared, and exact far beyond the counts that matter). Leaves the
// counts of every prefix in Ways for TryPlacements.
double Search::CountPlacements(int32_t line) {
  const LineCells cells = CellsOfLine(line);
  const RunList& runs = RunsOfLine(line);
  const std::size_t n = cells.Length;
  const auto known = [&](std::size_t i) { return Cells[cells.First + i * cells.Step]; };
  BlockBefore.assign(n + 1, 0);
  for (std::size_t i = 1; i <= n; ++i) BlockBefore[i] = known(i - 1) == CellState::Empty ? 0 : BlockBefore[i - 1] + 1;
  Ways.assign((runs.size() + 1) * (n + 1), 0.0);
  Ways[0] = 1;
  for (std::size_t i = 1; i <= n; ++i) Ways[i] = known(i - 1) == CellState::Filled ? 0 : Ways[i - 1];
  for (std::size_t run = 1; run <= runs.size(); ++run) {
    const std::size_t length = ToSize(runs[run - 1]);
    double* ways = &Ways[run * (n + 1)];
    const double* before = &Ways[(run - 1) * (n + 1)];
    for (std::size_t i = 1; i <= n; ++i) {
      // Cell i-1 empty, or the run ending there (after an empty cell).
      ways[i] = known(i - 1) == CellState::Filled ? 0 : ways[i - 1];
      if (ToSize(BlockBefore[i]) < length) continue;
      const std::size_t start = i - length;
      if (run == 1) {
        ways[i] += before[start];
      } else if (start >= 1 && known(start - 1) != CellState::Filled) {
        ways[i] += before[start - 1];
      }
    }
  }
  return Ways.back();
}

// Whether the line's table of counts fits in the line solver's allowance,
// and its runs are few enough to list its placements.
bool Search::CanCountPlacements(int32_t line) const {
  const std::size_t runs = RunsOfLine(line).size();
  const std::size_t length = CellsOfLine(line).Length;
  return runs <= LineProbeMaxRuns && (runs + 1) * (length + 1) <= std::min(LineCountLimit, Options.LineTableLimit);
}

// The open line not probed yet with the fewest placements, if it has few
// enough to try them all; -1 when there is none.
int32_t Search::NextLineToProbe() {
  int32_t best = -1;
  double bestCount = static_cast<double>(LineProbeLimit) + 1;
  for (int32_t line = 0; line < LineCount(); ++line) {
    double& count = PlacementCounts[ToSize(line)];
    if (count == StaleCount) count = CanCountPlacements(line) ? CountPlacements(line) : ProbedCount;
    // One placement: the line is complete.
    if (count > 1 && count < bestCount) {
      best = line;
      bestCount = count;
    }
  }
  return best;
}

// The lines of the cells set since trail position `since` are counted
// again when next needed.
void Search::MarkCountsStale(std::size_t since) {
  for (std::size_t t = since; t < Trail.size(); ++t) {
    for (const int32_t line : {RowLine(Trail[t]), ColumnLine(Trail[t])}) {
      double& count = PlacementCounts[ToSize(line)];
      if (count != ProbedCount) count = StaleCount;
    }
  }
}

// Every placement of the line's first `run` runs in its cells before `end`
// (the cells from `end` on already in Placement), each tried in turn, the
// right-most first. False once trying more cannot teach anything or the
// search must stop.
bool Search::TryPlacements(int32_t line, std::size_t run, std::size_t end) {
  const LineCells cells = CellsOfLine(line);
  const auto known = [&](std::size_t i) { return Cells[cells.First + i * cells.Step]; };
  if (run == 0) {
    std::fill(Placement.begin(), Placement.begin() + static_cast<std::ptrdiff_t>(end), CellState::Empty);
    return TryPlacement(line);
  }
  const std::size_t length = ToSize(RunsOfLine(line)[run - 1]);
  const std::size_t n = cells.Length;
  const double* before = &Ways[(run - 1) * (n + 1)];
  // The run ends just before `stop`, the cells from `stop` to `end` empty.
  for (std::size_t stop = end; stop >= length; --stop) {
    if (stop < end && known(stop) == CellState::Filled) break;
    if (ToSize(BlockBefore[stop]) < length) continue;
    const std::size_t start = stop - length;
    const bool fits = run == 1 ? before[start] > 0
                               : start >= 1 && known(start - 1) != CellState::Filled && before[start - 1] > 0;
    if (!fits) continue;
    std::fill(Placement.begin() + static_cast<std::ptrdiff_t>(start),
              Placement.begin() + static_cast<std::ptrdiff_t>(stop), CellState::Filled);
    std::fill(Placement.begin() + static_cast<std::ptrdiff_t>(stop),
              Placement.begin() + static_cast<std::ptrdiff_t>(end), CellState::Empty);
    const std::size_t rest = run == 1 ? start : start - 1;
    if (run > 1) Placement[rest] = CellState::Empty;
    if (!TryPlacements(line, run - 1, rest)) return false;
  }
  return true;
}

// Sets the line's open cells as Placement says and runs line logic; keeps
// in Agreed what this and every working placement before it set alike.
// False once trying more cannot teach anything or the search must stop.
bool Search::TryPlacement(int32_t line) {
  ++Probes;
  const LineCells cells = CellsOfLine(line);
  const std::size_t mark = Trail.size();
  for (std::size_t i = 0; i < cells.Length; ++i) {
    const auto cell = static_cast<int32_t>(cells.First + i * cells.Step);
    if (Cell(cell) == CellState::Unknown) Assign(cell, Placement[i], line);
  }
  const bool works = Propagate();
  if (works && UnknownCount == 0) RecordSolution();
  if (works && WorkingPlacements++ == 0) {
    for (std::size_t t = mark; t < Trail.size(); ++t) Agreed.emplace_back(Trail[t], Cell(Trail[t]));
  } else if (works) {
    std::erase_if(Agreed, [&](const auto& change) { return Cell(change.first) != change.second; });
  }
  UndoTo(mark);
  LineProbeCutShort = Work > LineProbeWorkEnd;
  return !Stopped() && !LineProbeCutShort && (WorkingPlacements < 2 || !Agreed.empty());
}

// Tries the line in every placement that fits it: the cells every working
// placement sets alike are set, and no working placement means no
// solution. Cut short by LineProbeWorkEnd, it has learnt nothing.
Search::ProbeOutcome Search::ProbeLine(int32_t line) {
  MaxDepth = std::max(MaxDepth, 1);
  const LineCells cells = CellsOfLine(line);
  CountPlacements(line);
  Placement.assign(cells.Length, CellState::Unknown);
  Agreed.clear();
  WorkingPlacements = 0;
  LineProbeCutShort = false;
  TryPlacements(line, RunsOfLine(line).size(), cells.Length);
  if (Stopped()) return ProbeOutcome::Stopped;
  if (LineProbeCutShort) return ProbeOutcome::Open;
  if (WorkingPlacements == 0) return ProbeOutcome::NoSolution;
  if (Agreed.empty()) return ProbeOutcome::Open;
  for (const auto& [cell, value] : Agreed) Assign(cell, value);
  return Propagate() ? ProbeOutcome::Settled : ProbeOutcome::NoSolution;
}

// Once probing cells has stalled at the root, lines with few placements are
// tried in each of them (the fewest first, each line once), and probing
// cells goes on after every line that set cells. Line probing ends once it
// has done as much work as probing cells at the root did since the last
// line that set cells, and the probe of one line may take as much. False
// when there is no solution or the search stopped.
bool Search::ProbeLinesAtRoot() {
  PlacementCounts.assign(ToSize(LineCount()), StaleCount);
  std::size_t workEnd = Work + RootWork;
  while (UnknownCount > 0 && Work <= workEnd) {
    const int32_t line = NextLineToProbe();
    if (line < 0) break;
    PlacementCounts[ToSize(line)] = ProbedCount;
    const std::size_t mark = Trail.size();
    LineProbeWorkEnd = Work + RootWork;
    const ProbeOutcome outcome = ProbeLine(line);
    if (outcome == ProbeOutcome::NoSolution || outcome == ProbeOutcome::Stopped) return false;
    if (Trail.size() == mark) continue;
    if (!ProbeToFixpoint(0, mark, false)) return false;
    MarkCountsStale(mark);
    workEnd = Work + RootWork;
  }
  return true;
}

// Probing until a round changes nothing. The first round tries every open
// cell, frontier first (`everyCell`), or those in lines changed since
// trail position `since`; each later round those in lines the round
// before changed. Leaves the best branch cell of the last round in
// BestCell (unchanged when nothing was tried). False when the node has no
// solution or the search stopped (interrupted, or a solution ended it).
bool Search::ProbeToFixpoint(int32_t depth, std::size_t since, bool everyCell) {
  if (everyCell) {
    const std::size_t mark = Trail.size();
    if (!ProbeEveryCellFrontierFirst(depth)) return false;
    if (Trail.size() == mark) return true;
    since = mark;
  }
  CollectCandidates(since);
  while (!Candidates.empty() && UnknownCount > 0) {
    Round.swap(Candidates);
    const std::size_t roundMark = Trail.size();
    BestCell = -1;
    int64_t bestScore = -1;
    for (const int32_t cell : Round) {
      if (Cell(cell) != CellState::Unknown) continue;
      const ProbeOutcome outcome = ProbeCell(cell, depth, bestScore);
      if (outcome == ProbeOutcome::NoSolution || outcome == ProbeOutcome::Stopped) return false;
    }
    if (Trail.size() == roundMark) break;
    CollectCandidates(roundMark);
  }
  return true;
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
  if (!ProbeInSearch) {
    BestCell = -1;
  } else if (!ProbeToFixpoint(depth, nodeMark, false)) {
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
// ProbeInSearch says so. `entryMark` is
// the trail position from which the current state is new to probing.
// Returns with the state as it found it when the subtree is exhausted; when
// it stops early the caller undoes.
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
Search::TryOutcome Search::SearchWithin(std::size_t budget, bool probing, int32_t baseDepth, std::size_t entryMark) {
  const std::size_t mark = Trail.size();
  Done = false;
  BudgetEnd = budget > NoBudget - Work ? NoBudget : Work + budget;
  ProbeInSearch = probing;
  Explore(baseDepth, entryMark);
  UndoTo(mark);
  ProbeInSearch = true;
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
Search::TryOutcome Search::SearchInRounds(std::size_t budget, int32_t baseDepth, std::size_t entryMark) {
  const TryOutcome plain = SearchWithin(budget / PlainShareDivisor, false, baseDepth, entryMark);
  if (plain != TryOutcome::OutOfBudget) return plain;
  return SearchWithin(budget, true, baseDepth, entryMark);
}

// A first solution: a search without probing on a first budget (it often
// meets a solution at once), then one search with probing to the end. The
// probing search is not restarted in rounds: on a large puzzle it may need
// a long run, and every restart would walk its beginning again. It goes on
// past the first solution within PastFirstFactor times the work that took,
// and may so find a second one (in Found) or finish the whole search.
// Found when a first solution is known; Impossible when the whole search
// is done (with First the only solution, or none); Deadline.
Search::TryOutcome Search::FindFirstSolution() {
  const std::size_t rootMark = Trail.size();
  CurrentGoal = Goal::AnySolution;
  const int32_t rootBestCell = BestCell;
  const CellState rootBestFirst = BestFirst;
  const TryOutcome plain = SearchWithin(FirstTryBudget, false, 0, rootMark);
  if (plain != TryOutcome::OutOfBudget) return plain;
  // The root is not probed again: its branch is the one probing chose.
  BestCell = rootBestCell;
  BestFirst = rootBestFirst;
  CurrentGoal = Goal::TwoSolutions;
  GoalStartWork = Work;
  const TryOutcome probing = SearchWithin(NoBudget, true, 0, rootMark);
  return probing == TryOutcome::OutOfBudget ? TryOutcome::Found : probing;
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
  const auto otherCount = [&](int32_t cell) {
    const std::size_t i = ToSize(cell);
    return First[i] == 1 ? RootEmptyCount[i] : RootFilledCount[i];
  };
  std::stable_sort(Pending.begin(), Pending.end(), [&](int32_t a, int32_t b) { return otherCount(a) < otherCount(b); });
}

// A solution other than the first shows every cell in which it differs.
void Search::NoteSolution(const std::vector<uint8_t>& solution) {
  if (Second.empty()) Second = solution;
  for (std::size_t i = 0; i < solution.size(); ++i) {
    if (solution[i] != First[i]) Status[i] = EitherStatus::Either;
  }
}

// Gives `cell` the value the first solution does not give it and searches
// for a solution so, within `budget` work units.
Search::TryOutcome Search::TryOtherValue(int32_t cell, std::size_t budget) {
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
  if (Propagate()) ProbeToFixpoint(0, mark, false);
  if (!Found.empty()) NoteSolution(Found);
  Done = false;
  return !Interrupted();
}

// Settles the pending cells: each is tried with its other value, in rounds
// whose work budget doubles, until each is fixed or goes either way. With
// `stopAtSecond`, stops at the first solution other than the first. False
// when interrupted; the cells not settled stay pending.
bool Search::SettleOpenCells(bool stopAtSecond) {
  std::size_t budget = std::max(FirstTryBudget, RootWork);
  std::vector<int32_t> postponed;
  while (!Pending.empty()) {
    postponed.clear();
    for (std::size_t next = 0; next < Pending.size(); ++next) {
      const int32_t cell = Pending[next];
      const std::size_t i = ToSize(cell);
      if (Cells[i] != CellState::Unknown || Status[i] == EitherStatus::Either) continue;
      const bool stop = stopAtSecond && !Second.empty();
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

// Another solution: each open cell in turn gets the value the first
// solution does not give it, and a search looks for a solution so. None
// found: the cell is fixed, and stays set for the cells after it.
Verdict Search::FindSecondSolution() {
  CurrentGoal = Goal::OtherSolution;
  ListOpenCells();
  if (!Found.empty()) {
    NoteSolution(Found);
  } else {
    SettleOpenCells(true);
  }
  if (!Second.empty()) return Verdict::NotUnique;
  return Interrupted() ? Verdict::Undecided : Verdict::Unique;
}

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
  if (std::min(Width, Height) <= 64) Memo.resize(LineMemoSize(Width * Height));
  RootFilledCount.assign(Cells.size(), 0);
  RootEmptyCount.assign(Cells.size(), 0);
  bool rootConsistent = ProbeToFixpoint(0, 0, true);
  RootWork = Work;
  rootConsistent = rootConsistent && ProbeLinesAtRoot();
  SearchStartWork = Work;
  if (Interrupted()) return Verdict::Undecided;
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

// For a puzzle that is not unique: every open cell is tried, within its own
// time, which gives the exact set of cells that go either way (or those
// found so far, and the cells still open).
void Search::SortOutEitherCells(SolveResult& result) {
  InterruptedBy = Interruption::None;
  Deadline = Options.Deadline;
  if (Options.EitherCellsBudget) Deadline = Clock::now() + *Options.EitherCellsBudget;
  SettleOpenCells(false);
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
  result.SearchNodes = std::max<int64_t>(Nodes, 1);
  result.Probes = Probes;
  result.GuessDepth = MaxDepth;
  result.First = First;
  if (verdict == Verdict::NotUnique) result.Second = Second;
  return result;
}

// The search stopped for the SAT solver: it decides from what line logic
// and probing settled (true in every solution) and the first solution, if
// one was found. The cells that go either way are then sorted out as
// after a search. A verdict the search reached on its way out (a second
// solution met as it stopped) stands.
Verdict Search::FinishWithSat(Verdict verdict) {
  HandoverWork = NoBudget;
  const bool handedOver = InterruptedBy == Interruption::Handover;
  if (handedOver) InterruptedBy = Interruption::None;
  if (!handedOver || verdict != Verdict::Undecided) return verdict;
  const SatResult sat = DecideBySat(Clues, {.Deadline = Options.Deadline, .Known = Cells, .KnownSolution = First});
  SatDecided = sat.Outcome != Verdict::Undecided;
  if (sat.Outcome == Verdict::Undecided || sat.Outcome == Verdict::NoSolution) return sat.Outcome;
  First = sat.First;
  if (sat.Outcome == Verdict::NotUnique) {
    ListOpenCells();
    NoteSolution(sat.Second);
  }
  return sat.Outcome;
}

SolveResult Search::Run() {
  const std::string problem = ProblemWithClues(Clues);
  if (!problem.empty()) {
    SolveResult result;
    result.Outcome = Verdict::NoSolution;
    result.Problem = problem;
    return result;
  }
  Width = Clues.Width;
  Height = Clues.Height;
  if (Width == 0 || Height == 0) {
    LineLogicAlone = true;
    SolveResult result = ResultOf(Verdict::Unique);
    result.SearchNodes = 0;
    if (Options.OnVerdict) Options.OnVerdict(result);
    return result;
  }
  Prepare();
  if (SatSolverCanTake(Clues)) HandoverWork = Options.SatHandoverWork;
  const Verdict verdict = FinishWithSat(DecideVerdict());
  SolveResult result = ResultOf(verdict);
  if (Options.OnVerdict) Options.OnVerdict(result);
  if (verdict == Verdict::NotUnique && Options.FindEitherCells) SortOutEitherCells(result);
  return result;
}

}  // namespace

SolveResult SolvePuzzle(const PuzzleClues& clues, const SolveOptions& options) {
  Search search(clues, options);
  return search.Run();
}
