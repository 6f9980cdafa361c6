// DecideBySat: the clues encoded as clauses over the cells, and CaDiCaL
// asked for a first and a second solution (Undecided when built without it).

#include "solver/SatSolver.h"

#ifdef VELMORA_HAVE_CADICAL

#include <cadical.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/Checked.h"

namespace {

using Clock = std::chrono::steady_clock;

// CaDiCaL's answers to solve().
constexpr int SatSatisfiable = 10;
constexpr int SatUnsatisfiable = 20;

// Stand-ins for the ladder literals a run's band settles: the run starts at
// or after its earliest start, and never after its latest.
constexpr int TrueLiteral = std::numeric_limits<int>::max();
constexpr int FalseLiteral = -TrueLiteral;

// One line in the grid: its length and where its cells are (the cell index
// of its first cell and the step to the next).
struct LinePlace {
  int32_t First;
  int32_t Step;
  int32_t Length;
};

// The band of starts of one run of a line: its earliest and latest start,
// and the first of the variables "the run starts at p or later" for the
// starts after the earliest.
struct RunBand {
  int32_t Length;
  int32_t Earliest;
  int32_t Latest;
  int FirstVariable;
};

// Whether the SAT solver must stop: its deadline has passed, or its
// caller has raised the stop flag (SatOptions::Stop).
bool MustStop(std::optional<Clock::time_point> deadline, const std::atomic<bool>* stop) {
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) return true;
  return deadline && Clock::now() >= *deadline;
}

class DeadlineTerminator : public CaDiCaL::Terminator {
 public:
  DeadlineTerminator(std::optional<Clock::time_point> deadline, const std::atomic<bool>* stop)
      : Deadline(deadline), Stop(stop) {}
  bool terminate() override { return MustStop(Deadline, Stop); }

 private:
  std::optional<Clock::time_point> Deadline;
  const std::atomic<bool>* Stop;
};

// The bands of `runs` in a line of `length` cells: run j can start no
// earlier than the runs before it packed to the left allow, nor later than
// those from it on packed to the right allow.
std::vector<RunBand> BandsOf(std::span<const int32_t> runs, int32_t length) {
  std::vector<RunBand> bands(runs.size());
  int64_t before = 0;
  for (std::size_t j = 0; j < runs.size(); ++j) {
    bands[j].Length = runs[j];
    bands[j].Earliest = CheckedNarrow(before);
    before += int64_t{runs[j]} + 1;
  }
  int64_t after = 0;
  for (std::size_t j = runs.size(); j-- > 0;) {
    after += runs[j];
    bands[j].Latest = CheckedNarrow(int64_t{length} - after);
    after += 1;
  }
  return bands;
}

// The cells of a line, as far as they are known.
class KnownLine {
 public:
  explicit KnownLine(std::vector<CellState> cells) : Cells(std::move(cells)) {
    for (const CellState cell : Cells) {
      EmptyBefore.push_back(EmptyBefore.back() + (cell == CellState::Empty ? 1 : 0));
      FilledBefore.push_back(FilledBefore.back() + (cell == CellState::Filled ? 1 : 0));
    }
  }
  int32_t Length() const { return static_cast<int32_t>(Cells.size()); }
  // Whether a run of `length` can start at `start`: no empty cell under it,
  // and no filled cell right after it.
  bool Fits(int32_t start, int32_t length) const {
    const int32_t end = start + length;
    if (end > Length() || EmptyBefore[ToSize(end)] != EmptyBefore[ToSize(start)]) return false;
    return end == Length() || Cells[ToSize(end)] != CellState::Filled;
  }
  bool FilledFrom(int32_t start) const { return FilledBefore.back() != FilledBefore[ToSize(start)]; }
  bool Filled(int32_t position) const { return Cells[ToSize(position)] == CellState::Filled; }

 private:
  std::vector<CellState> Cells;
  std::vector<int32_t> EmptyBefore{0};
  std::vector<int32_t> FilledBefore{0};
};

// Whether runs j.. can be placed from each position p on (0..length + 1),
// covering every filled cell and no empty one.
std::vector<std::vector<char>> PlaceableFrom(std::span<const int32_t> runs, const KnownLine& line) {
  const int32_t length = line.Length();
  std::vector<std::vector<char>> placeable(runs.size() + 1, std::vector<char>(ToSize(length) + 2, 0));
  for (int32_t p = 0; p <= length + 1; ++p) placeable[runs.size()][ToSize(p)] = p >= length || !line.FilledFrom(p);
  for (std::size_t j = runs.size(); j-- > 0;) {
    for (int32_t p = length - 1; p >= 0; --p) {
      const bool skip = !line.Filled(p) && placeable[j][ToSize(p) + 1];
      const bool here = line.Fits(p, runs[j]) && placeable[j + 1][ToSize(p + runs[j]) + 1];
      placeable[j][ToSize(p)] = skip || here;
    }
  }
  return placeable;
}

// The starts of the leftmost placement of `runs` over the known cells,
// which has each run at its earliest possible start; empty when there is
// none.
std::vector<int32_t> LeftmostStarts(std::span<const int32_t> runs, const KnownLine& line) {
  const std::vector<std::vector<char>> placeable = PlaceableFrom(runs, line);
  if (!placeable[0][0]) return {};
  std::vector<int32_t> starts;
  int32_t start = 0;
  for (std::size_t j = 0; j < runs.size(); ++j) {
    while (!line.Fits(start, runs[j]) || !placeable[j + 1][ToSize(start + runs[j]) + 1]) ++start;
    starts.push_back(start);
    start += runs[j] + 1;
  }
  return starts;
}

// The bands narrowed to the starts the known cells leave: from the
// leftmost placement and the rightmost one (the leftmost of the reversed
// line). Left as they are when no placement fits the known cells.
void NarrowBands(std::vector<RunBand>& bands, std::span<const int32_t> runs, std::vector<CellState> cells) {
  const int32_t length = static_cast<int32_t>(cells.size());
  const std::vector<int32_t> left = LeftmostStarts(runs, KnownLine(cells));
  std::reverse(cells.begin(), cells.end());
  const std::vector<int32_t> reversedRuns(runs.rbegin(), runs.rend());
  const std::vector<int32_t> right = LeftmostStarts(reversedRuns, KnownLine(std::move(cells)));
  if (left.empty() || right.empty()) return;
  for (std::size_t j = 0; j < bands.size(); ++j) {
    bands[j].Earliest = left[j];
    bands[j].Latest = length - right[bands.size() - 1 - j] - runs[j];
  }
}

// An upper bound of the variables the encoding of one line adds: a ladder
// variable per start after the earliest, and a "covers" variable per run
// and cell it can cover.
int64_t LineVariableBound(std::span<const int32_t> runs, int32_t length) {
  int64_t count = 0;
  for (const RunBand& band : BandsOf(runs, length)) {
    count += 2 * int64_t{std::max(band.Latest - band.Earliest, 0)} + band.Length;
  }
  return count;
}

int64_t VariableBound(const PuzzleClues& clues) {
  int64_t count = int64_t{clues.Width} * clues.Height;
  for (const RunList& row : clues.Rows) count += LineVariableBound(row, clues.Width);
  for (const RunList& column : clues.Columns) count += LineVariableBound(column, clues.Height);
  return count;
}

// Writes the clauses of the line constraints. A run's start is kept as a
// ladder of variables G(p) = "the run starts at p or later", so that one
// start per run needs no clause of its own, and the order of the runs is a
// binary clause per start: G_j(p) implies G_j+1(p + length_j + 1). A cell
// is filled exactly when some run covers it, that is when that run starts
// in [cell - length + 1, cell]: G(cell - length + 1) and not G(cell + 1).
// Without a solver it only counts the clauses and variables it would add.
// A line whose cells are all known (and agree with its runs) is left out:
// its cells' unit clauses say all of it.
class LineEncoder {
 public:
  LineEncoder(CaDiCaL::Solver* sat, int32_t cellCount, std::span<const CellState> known)
      : Sat(sat), Known(known), NextVariable(cellCount + 1) {}

  void EncodeLine(std::span<const int32_t> runs, LinePlace place);
  SatEncodingSize Size() const { return {Clauses, int64_t{NextVariable} - 1, true}; }

 private:
  static int CellVariable(LinePlace place, int32_t position) { return place.First + position * place.Step + 1; }
  static int Ladder(const RunBand& band, int32_t start);
  int NewVariable() { return NextVariable++; }
  void AddClause(std::initializer_list<int> literals);
  void AddClause(const std::vector<int>& literals);
  void EncodeOrder(const std::vector<RunBand>& bands);
  void EncodeCell(const std::vector<RunBand>& bands, LinePlace place, int32_t position);
  bool LineSettled(std::span<const int32_t> runs, LinePlace place) const;
  std::vector<RunBand> Bands(std::span<const int32_t> runs, LinePlace place) const;

  CaDiCaL::Solver* Sat;
  std::span<const CellState> Known;
  int NextVariable;
  int64_t Clauses = 0;
  std::vector<int> Clause;
};

int LineEncoder::Ladder(const RunBand& band, int32_t start) {
  if (start <= band.Earliest) return TrueLiteral;
  if (start > band.Latest) return FalseLiteral;
  return band.FirstVariable + (start - band.Earliest - 1);
}

// A clause with the band's settled literals taken out: one that holds
// anyway is left out, a false literal dropped.
void LineEncoder::AddClause(std::initializer_list<int> literals) {
  Clause.assign(literals.begin(), literals.end());
  AddClause(Clause);
}

void LineEncoder::AddClause(const std::vector<int>& literals) {
  if (std::find(literals.begin(), literals.end(), TrueLiteral) != literals.end()) return;
  ++Clauses;
  if (Sat == nullptr) return;
  for (const int literal : literals) {
    if (literal != FalseLiteral) Sat->add(literal);
  }
  Sat->add(0);
}

// Each ladder steps down (starting at p + 1 or later means starting at p
// or later), and each run starts after the one before it ends, with a gap.
void LineEncoder::EncodeOrder(const std::vector<RunBand>& bands) {
  for (std::size_t j = 0; j < bands.size(); ++j) {
    const RunBand& band = bands[j];
    for (int32_t start = band.Earliest + 1; start < band.Latest; ++start) {
      AddClause({-Ladder(band, start + 1), Ladder(band, start)});
    }
    if (j + 1 == bands.size()) continue;
    for (int32_t start = band.Earliest + 1; start <= band.Latest; ++start) {
      AddClause({-Ladder(band, start), Ladder(bands[j + 1], start + band.Length + 1)});
    }
  }
}

// The cell is filled when a run covers it, and only then. With a single
// run that can cover it the cell stands for "covered" itself; with more, a
// variable per run says that run covers it.
void LineEncoder::EncodeCell(const std::vector<RunBand>& bands, LinePlace place, int32_t position) {
  const int cell = CellVariable(place, position);
  std::vector<const RunBand*> covering;
  for (const RunBand& band : bands) {
    if (position < band.Earliest || position > band.Latest + band.Length - 1) continue;
    covering.push_back(&band);
    // Starting in [position - length + 1, position] fills the cell.
    AddClause({-Ladder(band, position - band.Length + 1), Ladder(band, position + 1), cell});
  }
  if (covering.size() == 1) {
    AddClause({-cell, Ladder(*covering[0], position - covering[0]->Length + 1)});
    AddClause({-cell, -Ladder(*covering[0], position + 1)});
    return;
  }
  std::vector<int> someRun{-cell};
  for (const RunBand* band : covering) {
    const int covers = NewVariable();
    AddClause({-covers, Ladder(*band, position - band->Length + 1)});
    AddClause({-covers, -Ladder(*band, position + 1)});
    someRun.push_back(covers);
  }
  AddClause(someRun);
}

// Whether every cell of the line is known and the runs of those cells are
// exactly `runs`.
bool LineEncoder::LineSettled(std::span<const int32_t> runs, LinePlace place) const {
  if (Known.empty()) return false;
  std::vector<int32_t> found;
  int32_t run = 0;
  for (int32_t position = 0; position <= place.Length; ++position) {
    const CellState state =
        position < place.Length ? Known[ToSize(CellVariable(place, position) - 1)] : CellState::Empty;
    if (state == CellState::Unknown) return false;
    if (state == CellState::Filled) ++run;
    if (state == CellState::Empty && run > 0) found.push_back(std::exchange(run, 0));
  }
  return std::equal(found.begin(), found.end(), runs.begin(), runs.end());
}

// The bands of the line's runs, narrowed by its known cells.
std::vector<RunBand> LineEncoder::Bands(std::span<const int32_t> runs, LinePlace place) const {
  std::vector<RunBand> bands = BandsOf(runs, place.Length);
  if (Known.empty()) return bands;
  std::vector<CellState> cells;
  for (int32_t position = 0; position < place.Length; ++position) {
    cells.push_back(Known[ToSize(CellVariable(place, position) - 1)]);
  }
  NarrowBands(bands, runs, std::move(cells));
  return bands;
}

void LineEncoder::EncodeLine(std::span<const int32_t> runs, LinePlace place) {
  // Runs that do not fit their line: no solution (the empty clause).
  if (!RunsFitLine(runs, ToSize(place.Length))) {
    ++Clauses;
    if (Sat != nullptr) Sat->add(0);
    return;
  }
  if (LineSettled(runs, place)) return;
  std::vector<RunBand> bands = Bands(runs, place);
  for (RunBand& band : bands) {
    band.FirstVariable = NextVariable;
    NextVariable += band.Latest - band.Earliest;
  }
  EncodeOrder(bands);
  for (int32_t position = 0; position < place.Length; ++position) EncodeCell(bands, place, position);
}

// Encodes every line (only counts, without a solver), looking at the clock
// and the stop flag before each line: Complete is false when the deadline
// or the stop came first.
SatEncodingSize EncodePuzzle(CaDiCaL::Solver* sat, const PuzzleClues& clues, std::span<const CellState> known,
                             std::optional<Clock::time_point> deadline, const std::atomic<bool>* stop) {
  LineEncoder encoder(sat, clues.Width * clues.Height, known);
  for (int32_t line = 0; line < clues.Height + clues.Width; ++line) {
    if (MustStop(deadline, stop)) return {encoder.Size().Clauses, encoder.Size().Variables, false};
    if (line < clues.Height) {
      encoder.EncodeLine(clues.Rows[ToSize(line)], {line * clues.Width, 1, clues.Width});
    } else {
      const int32_t x = line - clues.Height;
      encoder.EncodeLine(clues.Columns[ToSize(x)], {x, clues.Width, clues.Height});
    }
  }
  return encoder.Size();
}

void AddKnownCells(CaDiCaL::Solver& sat, std::span<const CellState> known) {
  for (std::size_t i = 0; i < known.size(); ++i) {
    const int cell = static_cast<int>(i) + 1;
    if (known[i] == CellState::Unknown) continue;
    sat.add(known[i] == CellState::Filled ? cell : -cell);
    sat.add(0);
  }
}

// The known cells, when there is one per cell; none otherwise.
std::span<const CellState> KnownOf(const PuzzleClues& clues, const SatOptions& options) {
  if (options.Known.size() != ToSize(clues.Width) * ToSize(clues.Height)) return {};
  return options.Known;
}

std::vector<Cell> SolutionCells(CaDiCaL::Solver& sat, int32_t cellCount) {
  std::vector<Cell> cells(ToSize(cellCount));
  for (int32_t i = 0; i < cellCount; ++i) cells[ToSize(i)] = sat.val(i + 1) > 0 ? Cell::Filled : Cell::Empty;
  return cells;
}

// Every later solution must differ from `solution` in at least one cell.
void ExcludeSolution(CaDiCaL::Solver& sat, const std::vector<Cell>& solution) {
  for (std::size_t i = 0; i < solution.size(); ++i) {
    const int cell = static_cast<int>(i) + 1;
    sat.add(solution[i] == Cell::Filled ? -cell : cell);
  }
  sat.add(0);
}

}  // namespace

bool SatSolverBuiltIn() { return true; }

namespace {

bool HasCellsAndFewerVariablesThan(const PuzzleClues& clues, int64_t maxVariables) {
  return int64_t{clues.Width} * clues.Height > 0 && VariableBound(clues) <= maxVariables;
}

}  // namespace

bool SatSolverCanTake(const PuzzleClues& clues) {
  const int64_t allowance = SatEncodingAllowance(int64_t{clues.Width} * clues.Height);
  return HasCellsAndFewerVariablesThan(clues, std::min(SatMaxVariables, allowance / SatBytesPerVariableAllTold));
}

bool SatSolverMightTake(const PuzzleClues& clues) { return HasCellsAndFewerVariablesThan(clues, SatMaxVariables); }

SatEncodingSize SatEncodingSizeOf(const PuzzleClues& clues, const SatOptions& options) {
  if (!HasCellsAndFewerVariablesThan(clues, SatMaxVariables)) return {0, 0, false};
  return EncodePuzzle(nullptr, clues, KnownOf(clues, options), options.Deadline, options.Stop);
}

// The two solves: a first solution (unless known) and another one.
void Solve(CaDiCaL::Solver& sat, int32_t cellCount, bool solutionKnown, SatResult& result) {
  const int status = solutionKnown ? SatSatisfiable : sat.solve();
  if (status == SatUnsatisfiable) result.Outcome = Verdict::NoSolution;
  if (status != SatSatisfiable) return;
  if (!solutionKnown) result.First = SolutionCells(sat, cellCount);
  ExcludeSolution(sat, result.First);
  const int otherStatus = sat.solve();
  if (otherStatus == SatSatisfiable) {
    result.Second = SolutionCells(sat, cellCount);
    result.Outcome = Verdict::NotUnique;
  } else if (otherStatus == SatUnsatisfiable) {
    result.Outcome = Verdict::Unique;
  }
}

// The encoding is counted first: one past the deadline, or larger than
// SatMaxEncodingBytes, is never built. Building it looks at the clock
// before every line, so that a deadline met while building stops it.
namespace {

// A new solver that never writes to the program's output. CaDiCaL's
// constructor rewrites tables shared by every solver of the process (with
// the same values each time) and setting an option reads them: one thread
// at a time makes a solver, so that velmora-check's batch may solve several
// puzzles at once.
std::unique_ptr<CaDiCaL::Solver> NewQuietSolver() {
  static std::mutex making;
  const std::lock_guard<std::mutex> lock(making);
  auto sat = std::make_unique<CaDiCaL::Solver>();
  sat->set("quiet", 1);
  return sat;
}

// Encodes the puzzle into `sat` and asks it for the solutions, within the
// deadline.
void SolveEncoded(CaDiCaL::Solver& sat, const PuzzleClues& clues, const SatOptions& options, SatResult& result) {
  const int32_t cellCount = clues.Width * clues.Height;
  const std::span<const CellState> known = KnownOf(clues, options);
  if (!EncodePuzzle(&sat, clues, known, options.Deadline, options.Stop).Complete) return;
  AddKnownCells(sat, known);
  if (MustStop(options.Deadline, options.Stop)) return;
  const bool solutionKnown = options.KnownSolution.size() == ToSize(cellCount);
  if (solutionKnown) result.First.assign(options.KnownSolution.begin(), options.KnownSolution.end());
  DeadlineTerminator terminator(options.Deadline, options.Stop);
  sat.connect_terminator(&terminator);
  Solve(sat, cellCount, solutionKnown, result);
  sat.disconnect_terminator();
}

// Deletes the solver on a thread of its own, detached; here when no thread
// can be started (the WebAssembly build has none).
void FreeInBackground(std::unique_ptr<CaDiCaL::Solver> solver) {
  try {
    std::thread([doomed = std::move(solver)]() mutable { doomed.reset(); }).detach();
  } catch (const std::system_error&) {
    // The thread's callable, and the solver with it, is gone already.
  }
}

}  // namespace

bool SatSolverTakes(const PuzzleClues& clues, const SatOptions& options) {
  const SatEncodingSize size = SatEncodingSizeOf(clues, options);
  return size.Complete && SatEncodingBytes(size) <= SatEncodingAllowance(int64_t{clues.Width} * clues.Height);
}

SatResult DecideBySat(const PuzzleClues& clues, const SatOptions& options) {
  SatResult result;
  if (!SatSolverTakes(clues, options)) return result;
  std::unique_ptr<CaDiCaL::Solver> solver = NewQuietSolver();
  SolveEncoded(*solver, clues, options, result);
  if (options.FreeInBackground) FreeInBackground(std::move(solver));
  return result;
}

#else  // built without CaDiCaL

bool SatSolverBuiltIn() { return false; }

bool SatSolverCanTake(const PuzzleClues&) { return false; }

bool SatSolverMightTake(const PuzzleClues&) { return false; }

SatEncodingSize SatEncodingSizeOf(const PuzzleClues&, const SatOptions&) { return {0, 0, false}; }

bool SatSolverTakes(const PuzzleClues&, const SatOptions&) { return false; }

SatResult DecideBySat(const PuzzleClues&, const SatOptions&) { return {}; }

#endif
