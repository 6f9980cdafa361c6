#pragma once
// How much a changed cell shows. Two measures, each for a kind of picture:
// on a grey or colour picture, how far the pixel's lightness lies from the
// threshold that makes it filled or empty (a pixel near it changes colour
// least when repainted); on a line drawing, what the change does to the
// shapes around the cell (a stroke made a cell thicker shows less than a
// stroke cut in two, and both less than a lone speck or hole).

#include <cstdint>
#include <vector>

#include "puzzle/Grids.h"
#include "solver/Cell.h"

// One cost per pixel (row-major, as the picture): 0 for a pixel on the
// threshold of IsFilledPixel, up to 65535 for pure black or pure white.
// Each side of the threshold is scaled to its own full range, so a picture
// of pure black and pure white alone gets one cost for every pixel.
std::vector<uint16_t> PixelChangeCosts(const PixelGrid& pixels);

// What changing `cell` does to the shapes of `cells` (its 8 neighbours),
// least seen first.
enum class ShapeChange : uint8_t {
  KeepsShapes,    // a stroke or area grows or shrinks at its edge: no shape
                  // is split, joined, made or lost
  TouchesColour,  // the cell touches a cell of its new colour, but shapes
                  // join or split (a gap closed, a stroke cut)
  Isolated,       // no neighbour has its new colour: a lone speck or hole
};

ShapeChange ShapeChangeOf(const PictureCells& cells, int32_t cell);
