#pragma once
// Solves a puzzle from its clues alone and tells whether the solution is
// unique: line logic to a fixpoint, then probing (each open cell tried both
// ways, and lines with few placements tried in each), then a depth-first
// search that stops at the second solution. A pure library: clues that
// cannot be solved at all come back as a Problem, never as an ended
// process.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "solver/Clues.h"
#include "solver/LineSolver.h"

struct SolveResult;

// The search's share of work by default (see SolveOptions::SatHandoverWork):
// some tens of milliseconds. Chosen by measurement: the search with line
// probing at the root settles most puzzles well within it (webpbn 29723
// "Mozaic" 0.047 s so, 0.10 s with a share of 2^20; 300 random 30 x 30
// puzzles 4.7 s in all, 5.9 s with 2^20), and past it the puzzles it has
// not settled are mostly those it needs far longer for (the survey's
// "Gettys" and "Sierp", undecided by the search alone after a minute,
// decided so in 16 and 11 s).
inline constexpr std::size_t DefaultSatHandoverWork = std::size_t{1} << 24;

struct SolveOptions {
  // The search gives up, undecided, once this time has passed.
  std::optional<std::chrono::steady_clock::time_point> Deadline;
  // For a puzzle that is not unique: find out which cells can take either
  // value, after the verdict is known.
  bool FindEitherCells = false;
  // The time that finding those cells may take, counted from the moment
  // the verdict is known; without it, Deadline bounds it. The verdict never
  // waits for it.
  std::optional<std::chrono::steady_clock::duration> EitherCellsBudget;
  // Called once, as soon as the verdict is known and before the cells that
  // go either way are looked for, with the result so far (CellStatus still
  // empty): a caller can report the verdict at once.
  std::function<void(const SolveResult&)> OnVerdict;
  // Passed to the line solver: lines needing larger tables are left to
  // their crossing lines (and are not probed whole at the root).
  std::size_t LineTableLimit = LineSolver::DefaultTableLimit;
  // When the SAT solver might take the puzzle (SatSolverMightTake; past
  // SatSolverCanTake, only once the encoding of what the root settled is
  // counted and fits): the work, in line solver work units, the search may
  // spend on the verdict after line logic and probing at the root before
  // the SAT solver takes over and decides. 0 hands over right after
  // probing at the root.
  std::size_t SatHandoverWork = DefaultSatHandoverWork;
  // A solution known already (Width × Height, row-major; empty for none),
  // such as the picture the clues were made from. A second
  // solution is then looked for near it first (NearPicture.cpp), which
  // settles most drawings that are not unique in milliseconds. Ignored
  // when it does not satisfy the clues; the verdict is the same with it
  // or without it.
  std::span<const Cell> KnownSolution;
  // With a known solution: the most work, in line solver work units, each
  // look near it may take (on top of its share of the time left); unset,
  // an allowance that grows with the picture. A caller that asks about
  // many small puzzles sets it, so that a unique one pays a bounded part of
  // its proof here whatever its deadline, and the same part each time.
  std::optional<std::size_t> NearWork;
  // The SAT solver's memory is given back on a thread of its own once it
  // has answered (SatOptions::FreeInBackground): freeing a large encoding
  // takes up to a second or more, which the verdict need not wait for.
  bool FreeSatInBackground = false;
  // Where the search would hand over to the SAT solver (SatHandoverWork),
  // the SAT solver starts on a second thread from what was settled at the
  // root, and the search goes on: the first verdict wins and the other
  // side is stopped. Off, everything runs on the caller's thread; where no
  // thread can be started (the WebAssembly build) the search hands over as
  // when off. Turned on only where a core is free for it: velmora-check
  // does so when it checks one file at a time. The verdict is the same
  // either way; for a puzzle the race decides, the counts and the second
  // solution are those of the side that won.
  bool RaceSat = false;
};

enum class Verdict {
  Unique,      // exactly one solution
  NotUnique,   // two different solutions found
  NoSolution,  // the clues contradict each other
  Undecided,   // the deadline came first
};

// What SolveResult::CellStatus says of a cell of a puzzle that is not
// unique.
enum class EitherStatus : uint8_t {
  Fixed,   // the same in every solution
  Either,  // differs between two solutions
  Open,    // not settled within the time allowed
};

struct SolveResult {
  Verdict Outcome = Verdict::Undecided;
  // Unique (or no solution) by line logic alone: no hypothesis was needed.
  bool LineLogicAlone = false;
  // The deepest nesting of hypotheses the search used: a probe or a branch
  // is one level; 0 when line logic alone decided.
  int32_t GuessDepth = 0;
  int64_t SearchNodes = 0;  // nodes of the depth-first search, the root included
  int64_t Probes = 0;       // cells tried both ways, and line placements tried
  // The SAT solver gave the verdict (the search handed over to it, see
  // SolveOptions::SatHandoverWork); the counts above are the search's.
  bool SatDecided = false;
  // NotUnique, and the second solution was found near the known one
  // (SolveOptions::KnownSolution), changing one region of the cells line
  // logic left open, or a few that share lines.
  bool FoundNearKnown = false;
  // Width × Height, row-major. First is a solution when one was found;
  // Second another one when NotUnique.
  std::vector<Cell> First;
  std::vector<Cell> Second;
  // NotUnique with FindEitherCells: the status of every cell, and the
  // counts of Either and Open cells.
  std::vector<EitherStatus> CellStatus;
  int32_t EitherCount = 0;
  int32_t OpenCount = 0;
  // Why the clues cannot be solved at all (they do not fit the grid, or a
  // run is not a positive length); Outcome is then NoSolution. Empty
  // otherwise.
  std::string Problem;
};

SolveResult SolvePuzzle(const PuzzleClues& clues, const SolveOptions& options = {});
