#pragma once
// The repaired picture as a file: its name beside the original, its pixels
// and its BMP bytes (the platform's ReplaceFileBytes writes them).

#include <cstdint>
#include <span>
#include <string>

#include "puzzle/Grids.h"
#include "solver/Cell.h"

// Where --repair writes the repaired picture: "-fair" put before the
// extension of the last path component (`cat.bmp` → `cat-fair.bmp`), or
// "-fair.bmp" added to a name without one.
std::string FairPicturePath(const std::string& picturePath);

// The picture with the cells `changed` (row-major indexes) repainted: black
// for a cell that is now filled, white for one now empty, every other pixel
// as it was. `cells` is the repaired picture's cells.
PixelGrid RepaintChangedCells(const PixelGrid& pixels, const PictureCells& cells, std::span<const int32_t> changed);

// The largest BMP file EncodeBmp24 makes: its size fields are 32 bits.
inline constexpr uint64_t MaxBmpFileBytes = 0xFFFFFFFFu;

// The bytes of a 24-bit uncompressed BMP file of `pixels` (40-byte header,
// rows bottom first, each padded to 4 bytes). False, with `bytes` left
// alone, when the file would pass MaxBmpFileBytes.
bool EncodeBmp24(const PixelGrid& pixels, std::string& bytes);
