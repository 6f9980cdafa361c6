#pragma once
// Decides a puzzle with a SAT solver: every line's clue becomes clauses
// over the cells (shared by a row and a column), CaDiCaL finds a first
// solution, and the same solver, told that the next solution must differ
// from it in at least one cell, finds a second one or proves there is none.
// A conflict-driven solver learns from each contradiction what the line
// solver's depth-first search would meet again and again; it decides the
// puzzles with many solutions and large open areas on which that search
// walks for minutes. A pure library: it never ends the process.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/Clues.h"
#include "solver/LineSolver.h"
#include "solver/Solver.h"

struct SatOptions {
  // The SAT solver gives up, undecided, once this time has passed.
  std::optional<std::chrono::steady_clock::time_point> Deadline;
  // What is already known of the cells (Width × Height, row-major; empty
  // for nothing): cells that every solution has so, as exact line logic
  // and probing settle them. They become unit clauses.
  std::span<const CellState> Known;
  // A solution already found (Width × Height; empty for none): the SAT
  // solver then only looks for another one.
  std::span<const Cell> KnownSolution;
  // The SAT solver's memory is given back on a thread of its own after
  // the answer, when one can be started (otherwise before DecideBySat
  // returns): freeing the clauses of a large encoding, millions of small
  // blocks, takes up to a second or more, which the caller need not wait
  // for.
  bool FreeInBackground = false;
  // When given: the SAT solver gives up, undecided, once this is true (set
  // by another thread: the search it races has decided first).
  const std::atomic<bool>* Stop = nullptr;
};

struct SatResult {
  // Unique, NotUnique, NoSolution, or Undecided when the deadline came
  // first (or the SAT solver is not built in).
  Verdict Outcome = Verdict::Undecided;
  // Width × Height, row-major: a solution when one was found (the known
  // solution when given); Second another one when NotUnique.
  std::vector<Cell> First;
  std::vector<Cell> Second;
};

// Whether this build has the SAT solver (CaDiCaL); without it DecideBySat
// always answers Undecided.
bool SatSolverBuiltIn();

// The largest encoding DecideBySat builds, in variables: a larger puzzle
// comes back Undecided, so that memory stays bounded.
inline constexpr int64_t SatMaxVariables = int64_t{1} << 25;

// The size of the encoding DecideBySat builds for `clues` and
// `options.Known`, counted without building it (a line whose cells are all
// known is left out). Complete is false when options.Deadline came before
// the count was done (or the SAT solver cannot take the puzzle).
struct SatEncodingSize {
  int64_t Clauses = 0;
  int64_t Variables = 0;
  bool Complete = false;
};
SatEncodingSize SatEncodingSizeOf(const PuzzleClues& clues, const SatOptions& options = {});

// The memory CaDiCaL takes for an encoding, as measured on the random
// 200 x 200 picture of docs/benchmarks.md ("Pictures people draw" as a
// .non clue file: 5.2 million clauses and 2.1 million variables, 800 MB at
// its peak while solving): about SatBytesPerClause a clause and
// SatBytesPerVariable a variable.
inline constexpr int64_t SatBytesPerClause = 100;
inline constexpr int64_t SatBytesPerVariable = 140;
inline constexpr int64_t SatEncodingBytes(const SatEncodingSize& size) {
  return size.Clauses * SatBytesPerClause + size.Variables * SatBytesPerVariable;
}

// The largest encoding DecideBySat builds, by SatEncodingBytes: a larger
// one is left undecided (the search has stopped by then), so that memory
// stays bounded.
inline constexpr int64_t SatMaxEncodingBytes = int64_t{256} << 20;

// Below SatMaxEncodingBytes, the encoding of a puzzle may take
// SatBaseEncodingBytes and SatEncodingBytesPerCell for each of its cells
// (SatEncodingAllowance): the solver's memory, the SAT solver's included,
// stays within 80 MiB and 200 bytes a cell (docs/velmora-check.md). A
// random 100 x 100 clue file half filled would take 120 to 160 MB in
// CaDiCaL, some 14 KB a cell; it is left to the search.
inline constexpr int64_t SatBaseEncodingBytes = int64_t{64} << 20;
inline constexpr int64_t SatEncodingBytesPerCell = 150;
inline constexpr int64_t SatEncodingAllowance(int64_t cellCount) {
  const int64_t share = SatBaseEncodingBytes + SatEncodingBytesPerCell * cellCount;
  return share < SatMaxEncodingBytes ? share : SatMaxEncodingBytes;
}

// The memory of an encoding all told, by the bound of its variables from
// the clues alone (SatSolverCanTake), a variable with its share of the
// clauses and of what CaDiCaL learns: measured at 700 to 790 bytes on
// random 60 x 60 and 70 x 70 clue files half filled (peak resident memory
// over 10 s, less the program's own), and taken as 1000.
inline constexpr int64_t SatBytesPerVariableAllTold = 1000;

// Whether DecideBySat takes `clues` with `options.Known`: the encoding,
// counted without building it, fits SatEncodingAllowance. False when the
// count did not finish before options.Deadline or options.Stop.
bool SatSolverTakes(const PuzzleClues& clues, const SatOptions& options);

// Whether DecideBySat can take `clues`: the SAT solver is built in and the
// encoding, bounded from the clues alone (no cell known yet), stays within
// SatMaxVariables and SatEncodingAllowance. The search hands over such a
// puzzle as it is; for a larger one it counts the encoding of what the root
// settled first (SatSolverTakes) and keeps a puzzle the SAT solver would
// refuse to its deadline, rather than stop for nothing.
bool SatSolverCanTake(const PuzzleClues& clues);

// Whether DecideBySat might take `clues` once cells are known: the SAT
// solver is built in and the encoding, bounded from the clues alone, stays
// within SatMaxVariables. DecideBySat still refuses an encoding over
// SatEncodingAllowance.
bool SatSolverMightTake(const PuzzleClues& clues);

// The verdict on `clues` by the SAT solver. The clues must give a line
// for every row and column and only positive runs, as SolvePuzzle checks
// first; runs that do not fit their line give NoSolution.
SatResult DecideBySat(const PuzzleClues& clues, const SatOptions& options = {});
