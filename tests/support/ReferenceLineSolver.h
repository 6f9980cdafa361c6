#pragma once
// An independent exact line solver for tests: the same answers as
// LineSolver::Solve (without its table limit), by a different method.

#include <cstdint>
#include <span>

#include "solver/LineSolver.h"

LineOutcome ReferenceSolveLine(std::span<const int32_t> runs, std::span<CellState> line);
