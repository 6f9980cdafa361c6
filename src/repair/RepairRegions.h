#pragma once
// The areas of a picture where its puzzle is ambiguous: the cells line
// logic leaves open, in regions connected through their 8 neighbours. A
// drawing's ambiguity is mostly local (a stroke that may shift by a cell, a
// small loop that may turn over), so a change that settles it is found
// among a region's own cells and their neighbours.

#include <cstdint>
#include <vector>

#include "solver/Cell.h"

// The regions of `open` (cells, ascending), each ascending, the smallest
// first.
std::vector<std::vector<int32_t>> OpenRegions(const PictureCells& grid, const std::vector<int32_t>& open);

// The four neighbours of `cells` that are not among them, ascending.
std::vector<int32_t> NeighbourCells(const PictureCells& grid, const std::vector<int32_t>& cells);
