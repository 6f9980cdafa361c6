#pragma once
// Decides a puzzle with a SAT solver: every line's clue becomes clauses
// over the cells (shared by a row and a column), CaDiCaL finds a first
// solution, and the same solver, told that the next solution must differ
// from it in at least one cell, finds a second one or proves there is none.
// A conflict-driven solver learns from each contradiction what the line
// solver's depth-first search would meet again and again; it decides the
// puzzles with many solutions and large open areas on which that search
// walks for minutes. A pure library: it never ends the process.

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

// Whether DecideBySat can take `clues`: the SAT solver is built in and the
// encoding stays within SatMaxVariables.
bool SatSolverCanTake(const PuzzleClues& clues);

// The verdict on `clues` by the SAT solver. The clues must give a line
// for every row and column and only positive runs, as SolvePuzzle checks
// first; runs that do not fit their line give NoSolution.
SatResult DecideBySat(const PuzzleClues& clues, const SatOptions& options = {});
