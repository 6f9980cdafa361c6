#pragma once
#include "puzzle/Grids.h"

// The cell of each pixel, by IsFilledPixel (puzzle/Grids.h): FilledCellValue
// or EmptyCellValue.
void ThresholdCells(const PixelGrid& pixels, CellGrid& cells);
