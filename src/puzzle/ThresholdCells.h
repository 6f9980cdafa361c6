#pragma once
#include "puzzle/Grids.h"

// A cell is filled when the plain sum of its pixel's red, green and blue
// bytes is at most 384 (a mean of at most 128), empty otherwise.
inline constexpr uint32_t FillThreshold = 384;

void ThresholdCells(const PixelGrid& pixels, CellGrid& cells);
