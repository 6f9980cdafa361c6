#pragma once
// Pictures for the benchmarks: deterministic, with the large dark and light
// areas, edges and noise of a real photo, so that clues and pages have
// realistic lengths. BMP files are built in memory, bottom row first.

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/Grids.h"

// 0x00RRGGBB pixel (x, y) of the bench picture of `width` × `height`.
uint32_t BenchPixel(int32_t x, int32_t y, int32_t width, int32_t height);

// The bench picture as the grid the loader makes of it.
PixelGrid BenchGrid(int32_t width, int32_t height);

// The bench picture as a BMP file of `bitCount` bits (1, 4, 8, 24 or 32);
// the indexed depths use a grey colour table.
std::string MakeBenchBmp(int32_t width, int32_t height, int bitCount);
