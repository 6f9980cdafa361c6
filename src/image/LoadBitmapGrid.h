#pragma once
#include <string>

#include "puzzle/Grids.h"

// Reads the picture at `path` into `pixels` (row 0 the top row, every value
// 0x00RRGGBB). False when the file cannot be read as a bitmap; `pixels` is
// then untouched.
bool LoadBitmapGrid(const std::u16string& path, PixelGrid& pixels);
