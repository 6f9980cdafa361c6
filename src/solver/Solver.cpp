// SolvePuzzle, the solver's public entry: the clues are checked, then one
// Search (SearchState.h) runs the jobs in order: line logic, probing, the
// depth-first search, the SAT hand-over, and the cells that go either way.

#include "solver/Solver.h"

#include <limits>

#include "core/Checked.h"
#include "solver/SatSolver.h"
#include "solver/SearchState.h"

namespace {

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

}  // namespace

namespace puzzle_search {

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
  PrepareCells();
  PrepareProbing();
  // Whenever the SAT solver could take the puzzle at all, the search has a
  // hand-over point: where the bound of the encoding from the clues alone
  // is past the memory allowance, what the root settled is counted there
  // first, and an encoding the SAT solver would refuse leaves the search
  // going (SatHandover.cpp).
  if (SatSolverMightTake(Clues)) HandoverWork = Options.SatHandoverWork;
  const Verdict verdict = FinishWithSat(DecideVerdict());
  SolveResult result = ResultOf(verdict);
  if (Options.OnVerdict) Options.OnVerdict(result);
  if (verdict == Verdict::NotUnique && Options.FindEitherCells) SortOutEitherCells(result);
  return result;
}

}  // namespace puzzle_search

SolveResult SolvePuzzle(const PuzzleClues& clues, const SolveOptions& options) {
  LineSolver lineSolver(options.LineTableLimit);
  puzzle_search::Search search(clues, options, lineSolver);
  return search.Run();
}
