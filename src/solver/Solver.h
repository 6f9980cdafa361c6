#pragma once
// Solves a puzzle from its clues alone and tells whether the solution is
// unique: line logic to a fixpoint, then probing (each open cell tried both
// ways), then a depth-first search that stops at the second solution.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "solver/Clues.h"
#include "solver/LineSolver.h"

struct SolveOptions {
  // The search gives up, undecided, once this time has passed.
  std::optional<std::chrono::steady_clock::time_point> Deadline;
  // For a puzzle that is not unique: find out which cells can take either
  // value (within the same deadline).
  bool FindEitherCells = false;
  // Passed to the line solver: lines needing larger tables are left to
  // their crossing lines.
  std::size_t LineTableLimit = LineSolver::DefaultTableLimit;
};

enum class Verdict {
  Unique,      // exactly one solution
  NotUnique,   // two different solutions found
  NoSolution,  // the clues contradict each other
  Undecided,   // the deadline came first
};

// What CellStatus says of a cell of a puzzle that is not unique.
inline constexpr uint8_t CellFixed = 0;   // the same in every solution
inline constexpr uint8_t CellEither = 1;  // differs between two solutions
inline constexpr uint8_t CellOpen = 2;    // not settled before the deadline

struct SolveResult {
  Verdict Outcome = Verdict::Undecided;
  // Unique (or no solution) by line logic alone: no hypothesis was needed.
  bool LineLogicAlone = false;
  // The deepest nesting of hypotheses the search used: a probe or a branch
  // is one level; 0 when line logic alone decided.
  int32_t GuessDepth = 0;
  int64_t SearchNodes = 0;  // nodes of the depth-first search, the root included
  int64_t Probes = 0;       // cells tried both ways
  // Width × Height, row-major, 1 = filled, 0 = empty. First is a solution
  // when one was found; Second another one when NotUnique.
  std::vector<uint8_t> First;
  std::vector<uint8_t> Second;
  // NotUnique with FindEitherCells: one of CellFixed, CellEither, CellOpen
  // for every cell, and the counts of the last two.
  std::vector<uint8_t> CellStatus;
  int32_t EitherCount = 0;
  int32_t OpenCount = 0;
};

SolveResult SolvePuzzle(const PuzzleClues& clues, const SolveOptions& options = {});
