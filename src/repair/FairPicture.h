#pragma once
// The repaired picture: the check that it is fair, its name beside the
// original, its pixels and its BMP bytes, and the image that shows its
// changes (velmora-check writes both files through the platform's
// ReplaceFileBytes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "puzzle/Grids.h"
#include "repair/BmpFormat.h"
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

// Where the image of the changes goes: "-changes" put before the extension
// of the fair picture's path the same way (`cat-fair.bmp` →
// `cat-fair-changes.bmp`).
std::string ChangesPicturePath(const std::string& fairPath);

// The picture with the cells `changed` repainted so that they look like the
// picture: a cell now filled takes the most common dark colour of its
// unchanged neighbours (the 8 around it) that are filled, or without one
// the most common dark colour of the picture, or without one black; a cell
// now empty the same with light colours and white. Ties go to the
// neighbour met first in reading order, or the lower colour value. Every
// other pixel stays as it was. With a `palette` (a paletted original's
// table, which holds the picture's colours) the last resort is the table's
// darkest filled or lightest empty entry instead of black or white; false
// when it has none. `cells` is the repaired picture's cells.
bool PaintChangedCells(const PixelGrid& pixels, const PictureCells& cells, std::span<const int32_t> changed,
                       std::span<const uint32_t> palette, PixelGrid& painted);

// The fair picture: `pixels` with the changes of `repair` painted by
// PaintChangedCells, encoded by EncodeBmp in the form of the `original`
// file (ReadBmpFormat): its depth and colour table where they hold the
// picture's colours, 24 bits otherwise. `painted` gets the pixels and
// `written` the depth. velmora reads the cells of the new file by
// IsFilledPixel: they must be the repaired cells, changed and unchanged
// alike, or the run ends (an internal error). False, with `bytes` left
// alone, when the file would be too large.
bool FairPictureFile(const PixelGrid& pixels, const RepairResult& repair, const BmpFormat& original, std::string& bytes,
                     PixelGrid& painted, uint16_t& written);

// The image of the changes: each cell a square of ChangesImageScale pixels
// a side, the picture faded half way to white, a cell changed to filled in
// ChangedToFilledColour and one changed to empty in ChangedToEmptyColour.
inline constexpr uint32_t ChangedToFilledColour = 0x006EFF;  // a strong blue
inline constexpr uint32_t ChangedToEmptyColour = 0x00BE5A;   // a strong green
PixelGrid ChangesImage(const PixelGrid& painted, const PictureCells& cells, std::span<const int32_t> changed);

// The side of a cell in the image of the changes, in pixels: enough for an
// image at least ChangesImageMinWidth wide, at most ChangesImageMaxScale,
// and small enough that the image has at most ChangesImageMaxPixels pixels
// (never below 1: a picture larger than that gets an image of its size).
inline constexpr int32_t ChangesImageMinWidth = 400;
inline constexpr int32_t ChangesImageMaxScale = 16;
inline constexpr int64_t ChangesImageMaxPixels = int64_t{1} << 24;
int32_t ChangesImageScale(int32_t width, int32_t height);
