// The costs of changes: the pixels' distance from the threshold, and the
// shape test on the cells (a simple point of digital topology: filled cells
// connected through 8 neighbours, empty ones through 4).

#include "repair/ChangeCost.h"

#include <array>
#include <numeric>

#include "core/Checked.h"

namespace {

// The sum of a pixel's red, green and blue bytes, 0 to 765.
uint32_t Lightness(uint32_t pixel) { return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF); }

constexpr uint32_t LightestSum = 765;

uint16_t CostOfPixel(uint32_t pixel) {
  const uint32_t sum = Lightness(pixel);
  // A filled pixel lies 0 (at the threshold) to FillThreshold (black) from
  // the last filled sum; an empty one 0 to LightestSum - FillThreshold - 1.
  const uint32_t distance = IsFilledPixel(pixel) ? FillThreshold - sum : sum - FillThreshold - 1;
  const uint32_t range = IsFilledPixel(pixel) ? FillThreshold : LightestSum - FillThreshold - 1;
  return static_cast<uint16_t>(distance * 65535u / range);
}

// The 8 neighbours in ring order from the top: their offsets.
constexpr std::array<std::array<int32_t, 2>, 8> Ring{
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

int32_t RootOf(std::array<int32_t, 8>& parent, int32_t i) {
  while (parent[ToSize(i)] != i) i = parent[ToSize(i)];
  return i;
}

// The components of the neighbours marked in `member`: filled ones joined
// through 8 neighbours, empty ones through 4. With `edgeOnly`, only the
// components that hold one of the cell's 4 side neighbours count (an empty
// area touching the cell at a corner alone is not beside it).
int32_t CountComponents(const std::array<bool, 8>& member, bool eightWay, bool edgeOnly) {
  std::array<int32_t, 8> parent{};
  std::iota(parent.begin(), parent.end(), 0);
  for (std::size_t a = 0; a < 8; ++a) {
    for (std::size_t b = a + 1; b < 8; ++b) {
      if (!member[a] || !member[b]) continue;
      const int32_t dx = std::abs(Ring[a][0] - Ring[b][0]), dy = std::abs(Ring[a][1] - Ring[b][1]);
      const bool adjacent = eightWay ? dx <= 1 && dy <= 1 : dx + dy == 1;
      if (adjacent) parent[ToSize(RootOf(parent, static_cast<int32_t>(a)))] = RootOf(parent, static_cast<int32_t>(b));
    }
  }
  std::array<bool, 8> counted{};
  int32_t count = 0;
  for (std::size_t a = 0; a < 8; ++a) {
    if (!member[a] || (edgeOnly && a % 2 != 0)) continue;
    const auto root = ToSize(RootOf(parent, static_cast<int32_t>(a)));
    if (!counted[root]) ++count;
    counted[root] = true;
  }
  return count;
}

}  // namespace

std::vector<uint16_t> PixelChangeCosts(const PixelGrid& pixels) {
  std::vector<uint16_t> costs;
  costs.reserve(pixels.Values.size());
  for (const uint32_t pixel : pixels.Values) costs.push_back(CostOfPixel(pixel));
  return costs;
}

ShapeChange ShapeChangeOf(const PictureCells& cells, int32_t cell) {
  const int32_t x = cell % cells.Width, y = cell / cells.Width;
  std::array<bool, 8> filled{};
  bool touchesNew = false;
  const bool nowFilled = CheckedAt(cells.Values, cell) == Cell::Filled;
  for (std::size_t i = 0; i < 8; ++i) {
    const int32_t nx = x + Ring[i][0], ny = y + Ring[i][1];
    const bool inside = nx >= 0 && ny >= 0 && nx < cells.Width && ny < cells.Height;
    filled[i] = inside && cells.Values[ToSize(ny) * ToSize(cells.Width) + ToSize(nx)] == Cell::Filled;
    touchesNew = touchesNew || filled[i] != nowFilled;
  }
  if (!touchesNew) return ShapeChange::Isolated;
  std::array<bool, 8> empty{};
  for (std::size_t i = 0; i < 8; ++i) empty[i] = !filled[i];
  // A simple point: the change neither splits nor joins nor makes nor
  // removes a shape of either colour.
  const bool simple = CountComponents(filled, true, false) == 1 && CountComponents(empty, false, true) == 1;
  return simple ? ShapeChange::KeepsShapes : ShapeChange::TouchesColour;
}
