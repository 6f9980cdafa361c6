// DecideBySat: the clues encoded as clauses over the cells, and CaDiCaL
// asked for a first and a second solution (Undecided when built without it).

#include "solver/SatSolver.h"

#ifdef VELMORA_HAVE_CADICAL

#include <cadical.hpp>

#include <algorithm>
#include <limits>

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

class DeadlineTerminator : public CaDiCaL::Terminator {
 public:
  explicit DeadlineTerminator(std::optional<Clock::time_point> deadline) : Deadline(deadline) {}
  bool terminate() override { return Deadline && Clock::now() >= *Deadline; }

 private:
  std::optional<Clock::time_point> Deadline;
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
class LineEncoder {
 public:
  LineEncoder(CaDiCaL::Solver& sat, int32_t cellCount) : Sat(sat), NextVariable(cellCount + 1) {}

  void EncodeLine(std::span<const int32_t> runs, LinePlace place);

 private:
  static int CellVariable(LinePlace place, int32_t position) { return place.First + position * place.Step + 1; }
  static int Ladder(const RunBand& band, int32_t start);
  int NewVariable() { return NextVariable++; }
  void AddClause(std::initializer_list<int> literals);
  void AddClause(const std::vector<int>& literals);
  void EncodeOrder(const std::vector<RunBand>& bands);
  void EncodeCell(const std::vector<RunBand>& bands, LinePlace place, int32_t position);

  CaDiCaL::Solver& Sat;
  int NextVariable;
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
  for (const int literal : literals) {
    if (literal != FalseLiteral) Sat.add(literal);
  }
  Sat.add(0);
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

void LineEncoder::EncodeLine(std::span<const int32_t> runs, LinePlace place) {
  // Runs that do not fit their line: no solution (the empty clause).
  if (!RunsFitLine(runs, ToSize(place.Length))) {
    Sat.add(0);
    return;
  }
  std::vector<RunBand> bands = BandsOf(runs, place.Length);
  for (RunBand& band : bands) {
    band.FirstVariable = NextVariable;
    NextVariable += band.Latest - band.Earliest;
  }
  EncodeOrder(bands);
  for (int32_t position = 0; position < place.Length; ++position) EncodeCell(bands, place, position);
}

void EncodePuzzle(CaDiCaL::Solver& sat, const PuzzleClues& clues) {
  LineEncoder encoder(sat, clues.Width * clues.Height);
  for (int32_t y = 0; y < clues.Height; ++y) {
    encoder.EncodeLine(clues.Rows[ToSize(y)], {y * clues.Width, 1, clues.Width});
  }
  for (int32_t x = 0; x < clues.Width; ++x) {
    encoder.EncodeLine(clues.Columns[ToSize(x)], {x, clues.Width, clues.Height});
  }
}

void AddKnownCells(CaDiCaL::Solver& sat, std::span<const CellState> known) {
  for (std::size_t i = 0; i < known.size(); ++i) {
    const int cell = static_cast<int>(i) + 1;
    if (known[i] == CellState::Unknown) continue;
    sat.add(known[i] == CellState::Filled ? cell : -cell);
    sat.add(0);
  }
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

bool SatSolverCanTake(const PuzzleClues& clues) {
  return int64_t{clues.Width} * clues.Height > 0 && VariableBound(clues) <= SatMaxVariables;
}

SatResult DecideBySat(const PuzzleClues& clues, const SatOptions& options) {
  SatResult result;
  const int32_t cellCount = clues.Width * clues.Height;
  if (!SatSolverCanTake(clues)) return result;
  CaDiCaL::Solver sat;
  // A library never writes to the program's output.
  sat.set("quiet", 1);
  DeadlineTerminator terminator(options.Deadline);
  sat.connect_terminator(&terminator);
  EncodePuzzle(sat, clues);
  if (options.Known.size() == ToSize(cellCount)) AddKnownCells(sat, options.Known);
  const bool solutionKnown = options.KnownSolution.size() == ToSize(cellCount);
  if (solutionKnown) result.First.assign(options.KnownSolution.begin(), options.KnownSolution.end());
  const int status = solutionKnown ? SatSatisfiable : sat.solve();
  if (status == SatUnsatisfiable) result.Outcome = Verdict::NoSolution;
  if (status == SatSatisfiable) {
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
  sat.disconnect_terminator();
  return result;
}

#else  // built without CaDiCaL

bool SatSolverBuiltIn() { return false; }

bool SatSolverCanTake(const PuzzleClues&) { return false; }

SatResult DecideBySat(const PuzzleClues&, const SatOptions&) { return {}; }

#endif
