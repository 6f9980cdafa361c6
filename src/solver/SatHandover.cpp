// The hand-over to the SAT solver: once the search has had its share of
// work (SolveOptions::SatHandoverWork), CaDiCaL decides from what line
// logic and probing settled.

#include "solver/SatSolver.h"
#include "solver/SearchState.h"

namespace puzzle_search {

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

}  // namespace puzzle_search
