#pragma once
// The repaired picture: the check that it is fair, its name beside the
// original, its pixels and its BMP bytes (velmora-check writes them through
// the platform's ReplaceFileBytes).

#include <cstdint>
#include <span>
#include <string>

#include "puzzle/Grids.h"
#include "repair/RepairCells.h"
#include "solver/Cell.h"
#include "solver/Solver.h"

// True when the solver's verdict on the clues of `cells` is fair by `rule`
// and its one solution is `cells`: what velmora-check will say of the
// written file.
bool ConfirmFair(const PictureCells& cells, const SolveResult& verdict, FairnessRule rule);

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

// The file of a repair: `pixels`, the picture repaired, with the changes of
// `repair` repainted, as EncodeBmp24 gives it. velmora reads the cells of
// the new file by IsFilledPixel: they must be the repaired cells, changed
// and unchanged alike, or the run ends (an internal error). False, with
// `bytes` left alone, when the file would be too large.
bool FairPictureBytes(const PixelGrid& pixels, const RepairResult& repair, std::string& bytes);
