#pragma once
// Line logic to a fixpoint: every row and column is solved exactly, and
// solved again whenever a crossing line set one of its cells, until no line
// changes. The solver's own propagation (SolvePuzzle runs it after every
// cell a probe or a guess sets), open to callers that want what line logic
// alone settles, as the repair does.

#include <span>

#include "solver/Clues.h"
#include "solver/LineSolver.h"

// Sets every cell of `cells` (Width × Height, row-major) that line logic
// settles from `clues` and the cells known already. False when they
// contradict each other, or the clues cannot be solved at all (SolvePuzzle
// reports such clues as a Problem); `cells` is then left as given.
// `lineSolver` solves the lines (its table limit applies): a caller that
// runs line logic again and again keeps one, so that its tables are made
// once.
bool RunLineLogic(const PuzzleClues& clues, std::span<CellState> cells, LineSolver& lineSolver);
