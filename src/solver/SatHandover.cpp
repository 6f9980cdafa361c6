// The hand-over to the SAT solver: once the search has had its share of
// work (SolveOptions::SatHandoverWork), CaDiCaL decides from what line
// logic and probing settled. With SolveOptions::RaceSat the search does
// not stop there: CaDiCaL starts on a thread of its own and the first
// verdict wins.

#include <exception>
#include <system_error>

#include "solver/SatSolver.h"
#include "solver/SearchState.h"

namespace puzzle_search {

namespace {

// The racing thread: the SAT solver's verdict on the root's cells, and the
// flag that tells the search. A failure inside (memory exhausted) leaves
// it undecided: the search goes on alone.
void RunRace(SatRace& race, const PuzzleClues& clues, std::optional<Clock::time_point> deadline,
             bool freeInBackground) {
  try {
    race.Result = DecideBySat(clues, {.Deadline = deadline,
                                      .Known = race.Known,
                                      .KnownSolution = race.KnownSolution,
                                      .FreeInBackground = freeInBackground,
                                      .Stop = &race.Stop});
  } catch (const std::exception&) {
    race.Result = SatResult{};
  }
  if (race.Result.Outcome != Verdict::Undecided) race.Answered.store(true, std::memory_order_release);
}

}  // namespace

// When the search begins and may race the SAT solver, or hand over a
// puzzle whose encoding may be too large: the cells settled at the root,
// true in every solution, are what the SAT solver will start from and
// what its encoding is counted on (the search's cells later hold its
// guesses).
void Search::PrepareHandover() {
  if (HandoverWork == NoBudget) return;
  if (Options.RaceSat || !SatSolverCanTake(Clues)) RootCells = Cells;
}

// The cells set at the root since trail position `mark` (a cell fixed,
// and what followed from it), true in every solution: the SAT solver,
// when it starts, knows them too, as it would after a hand-over.
void Search::NoteRootCells(std::size_t mark) {
  if (RootCells.empty()) return;
  for (std::size_t t = mark; t < Trail.size(); ++t) RootCells[ToSize(Trail[t])] = Cell(Trail[t]);
}

// At the hand-over point: the SAT solver starts on its own thread and the
// search goes on. False when there is no race (not asked for, or no
// thread could be started): the search then hands over.
bool Search::StartRace() {
  if (RootCells.empty() || Race != nullptr) return false;
  auto race = std::make_unique<SatRace>();
  race->Known = std::move(RootCells);
  race->KnownSolution = First;
  try {
    race->Thread =
        std::thread(RunRace, std::ref(*race), std::cref(Clues), Options.Deadline, Options.FreeSatInBackground);
  } catch (const std::system_error&) {
    return false;
  }
  Race = std::move(race);
  HandoverWork = NoBudget;
  return true;
}

// At the hand-over point: true when the search stops for the SAT solver.
// Where asked for, a race starts instead. Where the root's cells were
// kept for a count, the encoding of what the root settled is counted
// first (bounded by the number of variables, on this thread): if the SAT
// solver would refuse it, the search goes on alone, to its deadline,
// rather than stop for nothing.
bool Search::StopsForSat() {
  if (Options.RaceSat && StartRace()) return false;
  if (RootCells.empty()) return true;
  SatOptions count;
  count.Deadline = Options.Deadline;
  count.Known = RootCells;
  const bool taken = SatSolverTakes(Clues, count);
  RootCells = {};
  if (taken) return true;
  HandoverWork = NoBudget;
  return false;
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
  if (Race != nullptr) return FinishRace(verdict);
  if (!handedOver || verdict != Verdict::Undecided) return verdict;
  return TakeSatResult(DecideBySat(Clues, {.Deadline = Options.Deadline,
                                           .Known = Cells,
                                           .KnownSolution = First,
                                           .FreeInBackground = Options.FreeSatInBackground,
                                           .Stop = nullptr}));
}

// The end of a race: a verdict the search reached wins, and the SAT
// solver is stopped; otherwise the SAT solver's verdict, if it has one
// (the search stopped for it, or the deadline came to both).
Verdict Search::FinishRace(Verdict verdict) {
  if (verdict != Verdict::Undecided) Race->Stop.store(true);
  Race->Thread.join();
  const std::unique_ptr<SatRace> race = std::move(Race);
  if (verdict != Verdict::Undecided || !race->Answered.load()) return verdict;
  return TakeSatResult(race->Result);
}

// The SAT solver's verdict, and its solutions in place of the search's.
Verdict Search::TakeSatResult(const SatResult& sat) {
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
