#pragma once
// The state of one search for a puzzle's solutions, private to the solver.
// One object holds it all, and its methods are spread over one file per job
// (as CaDiCaL spreads its one internal state): the fields below are grouped
// by the job that owns them, each group naming its file. A job may read
// another's fields; it changes only its own, and the cells only through
// Assign and UndoTo (and for a while OpenForAWhile and SetBack).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Checked.h"
#include "solver/Clues.h"
#include "solver/LineMemo.h"
#include "solver/LineQueue.h"
#include "solver/LineSolver.h"
#include "solver/SatSolver.h"
#include "solver/Solver.h"

namespace puzzle_search {

// The SAT solver racing the search on a thread of its own
// (SolveOptions::RaceSat, SatHandover.cpp): what it starts from, its
// answer, and the flags between the two threads.
struct SatRace {
  SatRace() = default;
  SatRace(const SatRace&) = delete;
  SatRace& operator=(const SatRace&) = delete;
  // The thread is stopped and waited for, whatever ended the search (an
  // exception too).
  ~SatRace() {
    Stop.store(true);
    if (Thread.joinable()) Thread.join();
  }

  std::vector<CellState> Known;       // the cells settled at the root
  std::vector<::Cell> KnownSolution;  // a solution the search had found, if any
  SatResult Result;                   // the SAT solver's, once it is done
  std::atomic<bool> Answered{false};  // Result holds a verdict
  std::atomic<bool> Stop{false};      // the search has decided, or ended
  std::thread Thread;
};

using Clock = std::chrono::steady_clock;

// A work budget that never runs out.
inline constexpr std::size_t NoBudget = std::numeric_limits<std::size_t>::max();

// Work units (see LineSolver::LastWork) between two looks at the clock.
inline constexpr std::size_t ClockInterval = std::size_t{1} << 16;

// Cells a pass over the grid handles between two looks at the clock, in
// the steps that walk the grid without solving lines (which the work does
// not count): a pass over millions of cells takes tenths of a second.
inline constexpr int32_t CellsBetweenClockLooks = int32_t{1} << 16;

// When the search stops on finding a solution.
enum class Goal {
  KeepGoing,      // never: probing at the root collects what it meets
  AnySolution,    // at the first solution
  OtherSolution,  // at a solution other than the first one found
  // At a second solution, within a budget from the first one on: the
  // work the first one took, PastFirstFactor (DepthFirst.cpp) times.
  TwoSolutions,
};

// Why the work was cut short.
enum class Interruption {
  None,
  Deadline,  // the time allowed has passed
  Budget,    // the work budget of one try is spent
  Handover,  // the search had its share of work: the SAT solver decides
};

// What probing one cell, or one line, came to.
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

// Where a probing to the fixpoint starts: every open cell, those next to
// known cells first (the root), or the open cells of the lines changed
// since a trail position.
enum class FirstRound { EveryCellFrontierFirst, ChangedLines };

// Whether the depth-first search probes cells at each of its nodes, or
// only runs line logic.
enum class NodeProbing { AtEveryNode, Never };

// How long settling the open cells goes on: until a second solution is
// known (the verdict), or until every cell is settled (the cells that go
// either way).
enum class SettleUntil { SecondSolution, EveryCellSettled };

// A branch of the depth-first search: the cell guessed, the value still to
// try (Unknown once both were tried) and the trail length before it.
struct Frame {
  int32_t Cell;
  CellState Remaining;
  std::size_t Mark;
};

// The two tries of probing a cell: whether each value held under line
// logic, and how many cells each set (the probed cell among them).
struct ProbeTries {
  bool FilledWorks = false;
  bool EmptyWorks = false;
  std::size_t FilledCount = 0;
  std::size_t EmptyCount = 0;
};

// Where a line's cells lie in the row-major grid. Small: passed by value,
// so that the loops over a line keep it in registers.
struct LineCells {
  std::size_t First;   // the index of the line's first cell
  std::size_t Step;    // from one cell of the line to the next
  std::size_t Length;  // cells in the line
};

inline CellState StateOfBit(Cell cell) { return cell == Cell::Filled ? CellState::Filled : CellState::Empty; }
inline CellState OtherState(CellState state) {
  return state == CellState::Filled ? CellState::Empty : CellState::Filled;
}

// Why `clues` cannot be solved at all; empty when they can be tried
// (Solver.cpp).
std::string ProblemWithClues(const PuzzleClues& clues);

struct Search {
  Search(const PuzzleClues& clues, const SolveOptions& options, LineSolver& lineSolver)
      : Clues(clues), Options(options), LineLogic(lineSolver) {}

  // The whole solve (Solver.cpp), and line logic alone on the caller's
  // cells (LineLogic.cpp).
  SolveResult Run();
  bool SettleByLineLogic(std::span<CellState> cells);

  // Lines: rows 0..Height-1, then columns.
  int32_t LineCount() const { return Height + Width; }
  int32_t RowLine(int32_t cell) const { return cell / Width; }
  int32_t ColumnLine(int32_t cell) const { return Height + cell % Width; }
  CellState& Cell(int32_t cell) { return Cells[ToSize(cell)]; }
  LineCells CellsOfLine(int32_t line) const {
    if (line < Height) return LineCells{ToSize(line) * ToSize(Width), 1, ToSize(Width)};
    return LineCells{ToSize(line - Height), ToSize(Width), ToSize(Height)};
  }
  const RunList& RunsOfLine(int32_t line) const {
    return line < Height ? Clues.Rows[ToSize(line)] : Clues.Columns[ToSize(line - Height)];
  }

  // The cells change only here: each set cell goes on the trail, and its
  // two lines are queued for line logic.
  void Assign(int32_t cell, CellState value) {
    Cell(cell) = value;
    Trail.push_back(cell);
    --UnknownCount;
    Dirty.Push(RowLine(cell));
    Dirty.Push(ColumnLine(cell));
  }
  // Assign for cell `i` of `line`, the line just solved or tried: only the
  // crossing line is queued, and it is known without dividing the cell's
  // index (this is the path of nearly every cell line logic sets).
  void AssignInLine(LineCells cells, int32_t line, std::size_t i, CellState value) {
    const auto cell = static_cast<int32_t>(cells.First + i * cells.Step);
    Cell(cell) = value;
    Trail.push_back(cell);
    --UnknownCount;
    Dirty.Push(line < Height ? Height + static_cast<int32_t>(i) : static_cast<int32_t>(i));
  }
  void UndoTo(std::size_t mark) {
    while (Trail.size() > mark) {
      Cell(Trail.back()) = CellState::Unknown;
      Trail.pop_back();
      ++UnknownCount;
    }
  }
  // Opens a set cell below the trail's top, for a while, and sets it back:
  // the search near a known solution holds every open cell to it and
  // opens a window of them at a time (NearPicture.cpp). Whatever is set
  // after OpenForAWhile must be undone before SetBack.
  void OpenForAWhile(int32_t cell) {
    Cell(cell) = CellState::Unknown;
    ++UnknownCount;
    Dirty.Push(RowLine(cell));
    Dirty.Push(ColumnLine(cell));
  }
  void SetBack(int32_t cell, CellState value) {
    Cell(cell) = value;
    --UnknownCount;
  }
  bool Interrupted() const { return InterruptedBy != Interruption::None; }
  bool Stopped() const { return Interrupted() || Done; }

  // Line logic (LineLogic.cpp).
  void PrepareCells();
  bool ClockExpired();
  bool DeadlinePassed();
  bool Propagate();
  bool SolveLine(int32_t line);
  bool SolveLineAfresh(int32_t line, LineCells cells, LineMemo* entry, const LineMasks& masks);

  // Line logic's use of the line memo (LineLogic.cpp).
  LineMasks MasksOfLine(LineCells cells) const;
  bool ReplayMemo(const LineMemo& entry, LineCells cells, int32_t line);

  // Probing cells (ProbeCells.cpp).
  void PrepareProbing();
  void CollectCandidates(std::size_t since);
  int32_t KnownNeighbours(int32_t cell) const;
  void QueueByKnownNeighbours(int32_t cell);
  void QueueNeighboursOfCellsSetSince(std::size_t since);
  int32_t NextFrontierCell();
  bool ProbeEveryCellFrontierFirst(int32_t depth);
  bool ProbeToFixpoint(int32_t depth, std::size_t since, FirstRound firstRound);
  ProbeOutcome ProbeCell(int32_t cell, int32_t depth, int64_t& bestScore);
  bool TryBothValues(int32_t cell, std::size_t mark, ProbeTries& tries);
  bool TryValue(int32_t cell, CellState value, bool& works);
  ProbeOutcome SettleByTries(int32_t cell, std::size_t mark, const ProbeTries& tries);
  void ScoreBranch(int32_t cell, const ProbeTries& tries, int64_t& bestScore);

  // Probing whole lines at the root (LineProbe.cpp).
  bool ProbeLinesAtRoot();

  // The depth-first search (DepthFirst.cpp).
  void RecordSolution();
  int32_t BranchCellOfTightestRow() const;
  void Explore(int32_t baseDepth, std::size_t entryMark);
  bool VisitNode(int32_t depth, std::size_t& nodeMark);
  bool NextBranch(std::size_t base, std::size_t& nodeMark);
  TryOutcome SearchWithin(std::size_t budget, NodeProbing probing, int32_t baseDepth, std::size_t entryMark);
  TryOutcome SearchInRounds(std::size_t budget, int32_t baseDepth, std::size_t entryMark);

  // The verdict, then the cells that go either way (Verdict.cpp).
  Verdict DecideVerdict();
  TryOutcome FindFirstSolution();
  Verdict FindSecondSolution();
  void ListOpenCells();
  void NoteSolution(const std::vector<::Cell>& solution);
  TryOutcome TryOtherValue(int32_t cell, std::size_t budget);
  bool FixCell(int32_t cell);
  bool SettleOpenCells(SettleUntil until);
  void SortOutEitherCells(SolveResult& result);
  SolveResult ResultOf(Verdict verdict) const;

  // The hand-over to the SAT solver, or the race with it (SatHandover.cpp).
  void PrepareHandover();
  void NoteRootCells(std::size_t mark);
  bool StartRace();
  bool StopsForSat();
  bool SatAnswered() const { return Race != nullptr && Race->Answered.load(std::memory_order_acquire); }
  Verdict FinishWithSat(Verdict verdict);
  Verdict FinishRace(Verdict verdict);
  Verdict TakeSatResult(const SatResult& sat);

  // A second solution near the known one (NearPicture.cpp).
  bool TakeKnownSolution();
  bool FindSolutionNearFirst();
  bool LookNearFirst(std::size_t workEnd);
  bool TryRegions(const std::vector<std::vector<int32_t>>& regions, std::size_t heldMark, std::size_t workEnd);
  bool SearchOpenedCells(std::span<const int32_t> opened, std::size_t workEnd);
  bool TryWindows(std::span<const int32_t> openCells, int32_t across, int32_t down, std::size_t heldMark,
                  std::size_t workEnd);
  bool TryWindow(std::span<const int32_t> window, std::size_t heldMark, std::size_t workEnd);
  std::vector<int32_t> ChangeableCells(std::span<const int32_t> window);
  bool IsOtherSolution(const std::vector<::Cell>& solution) const;
  Verdict ReportNearSolution();

  // The puzzle and what the caller asked for (Solver.cpp).
  const PuzzleClues& Clues;
  const SolveOptions& Options;
  int32_t Width = 0;
  int32_t Height = 0;

  // The cells, shared by every job: Width × Height, row-major; the trail
  // of the cells set, in order, to undo them; and how many are open.
  std::vector<CellState> Cells;
  std::vector<int32_t> Trail;
  int32_t UnknownCount = 0;

  // Line logic (LineLogic.cpp): the lines whose cells changed since they
  // were last solved, the exact line solver and a copy of the line it
  // solves.
  LineQueue Dirty;
  LineSolver& LineLogic;
  std::vector<CellState> LineBuffer;

  // The line memo (LineMemo.h): short lines' results, kept once line
  // logic at the root is done.
  LineMemoTable Memo;

  // The work done and its limits (LineLogic.cpp reads the clock; the
  // verdict and the search set the budgets and the goal). Work counts line
  // solver work units (see LineSolver::LastWork).
  Goal CurrentGoal = Goal::KeepGoing;
  bool Done = false;  // a solution met the goal, or a second one was met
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

  // Probing cells (ProbeCells.cpp). Cells to probe: the open cells of the
  // lines that changed, stamped so that each is taken once a round.
  std::vector<std::pair<int32_t, CellState>> ProbeChanges;  // what the filled try set
  std::vector<std::pair<int32_t, CellState>> Common;        // what both tries set alike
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
  // The branch chosen by the last probing round.
  int32_t BestCell = -1;
  CellState BestFirst = CellState::Filled;

  // Probing whole lines (LineProbe.cpp) keeps its tables in a LineProber
  // of its own, made for the root.

  // The depth-first search (DepthFirst.cpp).
  std::vector<Frame> Frames;
  NodeProbing ProbeInSearch = NodeProbing::AtEveryNode;  // set by SearchWithin for one search

  // The race with the SAT solver (SatHandover.cpp): the cells settled at
  // the root when the search began, and the race once started.
  std::vector<CellState> RootCells;
  std::unique_ptr<SatRace> Race;

  // The verdict and its report (Verdict.cpp; SatDecided, SatHandover.cpp).
  bool LineLogicAlone = false;
  bool SatDecided = false;
  bool FoundNearKnown = false;  // NearPicture.cpp
  std::vector<::Cell> First;    // the first solution found
  std::vector<::Cell> Found;    // a solution other than First
  std::vector<::Cell> Second;   // the first such solution, for the report
  int32_t MaxDepth = 0;
  int64_t Nodes = 0;
  int64_t Probes = 0;
  // The cells open after probing at the root: their status, and those
  // still to settle in the order to try them.
  std::vector<EitherStatus> Status;
  std::vector<int32_t> Pending;

  // Looking near the known solution (NearPicture.cpp): whether First is
  // the known solution; for each line, how many of a window's cells that
  // may change are filled and empty in First (all zero between windows);
  // the cells of the window last searched.
  bool FirstIsKnown = false;
  std::vector<int32_t> WindowFilledIn;
  std::vector<int32_t> WindowEmptyIn;
  std::vector<int32_t> LastWindow;
};

}  // namespace puzzle_search
