// Regions of open cells and their neighbours.

#include "repair/RepairRegions.h"

#include <algorithm>

#include "core/Checked.h"

namespace {

// The open cells reached from `start` through their 8 neighbours; each
// is marked 2 in `mark` (1 = open, not yet reached).
std::vector<int32_t> GrowRegion(const PictureCells& grid, std::vector<uint8_t>& mark, int32_t start) {
  std::vector<int32_t> region, stack{start};
  mark[ToSize(start)] = 2;
  while (!stack.empty()) {
    const int32_t cell = stack.back();
    stack.pop_back();
    region.push_back(cell);
    const int32_t x = cell % grid.Width, y = cell / grid.Width;
    for (int32_t ny = std::max(0, y - 1); ny <= std::min(grid.Height - 1, y + 1); ++ny) {
      for (int32_t nx = std::max(0, x - 1); nx <= std::min(grid.Width - 1, x + 1); ++nx) {
        const int32_t next = ny * grid.Width + nx;
        if (mark[ToSize(next)] != 1) continue;
        mark[ToSize(next)] = 2;
        stack.push_back(next);
      }
    }
  }
  std::sort(region.begin(), region.end());
  return region;
}

}  // namespace

std::vector<std::vector<int32_t>> OpenRegions(const PictureCells& grid, const std::vector<int32_t>& open) {
  std::vector<uint8_t> mark(grid.Values.size(), 0);
  for (const int32_t cell : open) CheckedAt(mark, cell) = 1;
  std::vector<std::vector<int32_t>> regions;
  for (const int32_t cell : open) {
    if (mark[ToSize(cell)] == 1) regions.push_back(GrowRegion(grid, mark, cell));
  }
  std::stable_sort(regions.begin(), regions.end(),
                   [](const std::vector<int32_t>& a, const std::vector<int32_t>& b) { return a.size() < b.size(); });
  return regions;
}

std::vector<int32_t> NeighbourCells(const PictureCells& grid, const std::vector<int32_t>& cells) {
  std::vector<uint8_t> mark(grid.Values.size(), 0);
  for (const int32_t cell : cells) CheckedAt(mark, cell) = 2;
  std::vector<int32_t> neighbours;
  for (const int32_t cell : cells) {
    const int32_t x = cell % grid.Width, y = cell / grid.Width;
    const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : steps) {
      const int32_t nx = x + step[0], ny = y + step[1];
      if (nx < 0 || ny < 0 || nx >= grid.Width || ny >= grid.Height) continue;
      const std::size_t next = ToSize(ny) * ToSize(grid.Width) + ToSize(nx);
      if (mark[next] != 0) continue;
      mark[next] = 1;
      neighbours.push_back(static_cast<int32_t>(next));
    }
  }
  std::sort(neighbours.begin(), neighbours.end());
  return neighbours;
}
