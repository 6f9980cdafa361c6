// The solver library on its own: this program links velmora_solver and
// velmora_core and nothing else of velmora (CaDiCaL too, when the solver is
// built with it). That it links shows that the solver needs neither the
// stages nor a platform side; what it answers shows that it works so.
//
//   velmora_standalone_solver               solves its puzzles: status 0 when
//                                           every answer is right, 1 if not
//   velmora_standalone_solver --overflow    a failed overflow check, and
//   velmora_standalone_solver --system-error  a report with an error number,
//                                           ended by core's own ending, as no
//                                           ending was handed in
//
// tests/solver/StandaloneSolverEnding.cmake runs the last two.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Checked.h"
#include "core/FailRun.h"
#include "solver/Clues.h"
#include "solver/SatSolver.h"
#include "solver/Solver.h"

namespace {

int Failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::printf("FAILED: %s\n", what);
  ++Failures;
}

// A picture drawn with '#' for a filled cell, one text per row, as
// velmora's stages hand it on, then as the checker counts it.
PictureCells Picture(const std::vector<std::string>& rows) {
  CellGrid cells;
  cells.Width = static_cast<int32_t>(rows.front().size());
  cells.Height = static_cast<int32_t>(rows.size());
  for (const std::string& row : rows) {
    for (const char c : row) cells.Values.push_back(c == '#' ? FilledCellValue : EmptyCellValue);
  }
  return CellsFromGrid(cells);
}

// A picture whose clues it alone fits: the solver finds it again.
void SolvesAUniquePicture() {
  const PictureCells cat = Picture({
      "#........#",
      "##......##",
      "#.######.#",
      "#.#.##.#.#",
      "#........#",
      "#...##...#",
      ".#.#..#.#.",
      "..######..",
  });
  const SolveResult result = SolvePuzzle(CluesFromCells(cat));
  Check(result.Outcome == Verdict::Unique, "the cat's clues have one solution");
  Check(result.First == cat.Values, "that solution is the cat");
}

// Two cells on a diagonal: either diagonal fits the clues.
PuzzleClues Diagonal() { return CluesFromCells(Picture({"#.", ".#"})); }

void FindsTwoSolutions() {
  const SolveResult result = SolvePuzzle(Diagonal());
  Check(result.Outcome == Verdict::NotUnique, "the diagonal's clues have two solutions");
  Check(result.First != result.Second, "and the two differ");
  Check(SatisfiesClues(Diagonal(), result.First) && SatisfiesClues(Diagonal(), result.Second),
        "and both fit the clues");
}

void FindsNoSolution() {
  PuzzleClues clues;
  clues.Width = 2;
  clues.Height = 2;
  clues.Rows = {{2}, {}};
  clues.Columns = {{}, {}};
  const SolveResult result = SolvePuzzle(clues);
  Check(result.Outcome == Verdict::NoSolution, "clues that contradict each other have no solution");
}

// The SAT solver, when built in, decides what the search hands over to it.
void TheSatSolverDecidesWhenBuiltIn() {
  if (!SatSolverBuiltIn()) {
    std::printf("built without the SAT solver (CaDiCaL): its check is left out\n");
    return;
  }
  // Three cells on a diagonal, which probing at the root does not settle.
  const PuzzleClues clues = CluesFromCells(Picture({"..#.", ".#..", "#...", "...."}));
  SolveOptions atOnce;
  atOnce.SatHandoverWork = 0;
  const SolveResult result = SolvePuzzle(clues, atOnce);
  Check(result.SatDecided, "the SAT solver took the longer diagonal");
  Check(result.Outcome == Verdict::NotUnique, "and found more than one solution");
  Check(SatisfiesClues(clues, result.First) && SatisfiesClues(clues, result.Second) && result.First != result.Second,
        "two different ones that fit the clues");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--overflow") == 0) return CheckedMul(INT32_MAX, 2);
  if (argc == 2 && std::strcmp(argv[1], "--system-error") == 0) FailRun(u"a report", u"a file", 2);
  SolvesAUniquePicture();
  FindsTwoSolutions();
  FindsNoSolution();
  TheSatSolverDecidesWhenBuiltIn();
  std::printf("%s\n", Failures == 0 ? "every answer is right" : "some answers are wrong");
  return Failures == 0 ? 0 : 1;
}
