#include "BenchPictures.h"

#include "support/MakeBmp.h"

namespace {

uint32_t Hash(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7feb352dU;
  value ^= value >> 15;
  value *= 0x846ca68bU;
  value ^= value >> 16;
  return value;
}

// The grey colour table of an indexed bench picture, dark to light.
std::vector<uint32_t> GreyTable(uint32_t entries) {
  std::vector<uint32_t> table;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t grey = entries == 1 ? 0 : i * 255 / (entries - 1);
    table.push_back((grey << 16) | (grey << 8) | grey);
  }
  return table;
}

}  // namespace

uint32_t BenchPixel(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Two overlapping discs on a gradient, plus a little noise.
  const int64_t cx = width / 3, cy = height / 2, r = (width < height ? width : height) / 3 + 1;
  const int64_t dx = x - cx, dy = y - cy;
  const int64_t dx2 = x - 2 * width / 3, dy2 = y - height / 3;
  int32_t level = static_cast<int32_t>((int64_t{x} * 255) / (width > 1 ? width - 1 : 1));
  if (dx * dx + dy * dy < r * r) level = 255 - level;
  if (dx2 * dx2 + dy2 * dy2 < r * r / 4) level = 40;
  level += static_cast<int32_t>(Hash(static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y)) % 48) - 24;
  level = level < 0 ? 0 : (level > 255 ? 255 : level);
  const auto v = static_cast<uint32_t>(level);
  return (v << 16) | (((v * 3 / 4) & 0xFF) << 8) | ((255 - v) / 2);
}

std::string MakeBenchBmp(int32_t width, int32_t height, int bitCount) {
  const uint32_t paletteEntries = bitCount <= 8 ? (1u << bitCount) : 0;
  BmpDescription picture;
  picture.Width = width;
  picture.Height = height;
  picture.BitCount = static_cast<uint16_t>(bitCount);
  picture.Palette = GreyTable(paletteEntries);
  // Packed a row at a time, bottom row first: a photo's pixel values all at
  // once would take four bytes a pixel.
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
  picture.PixelData.reserve(stride * static_cast<std::size_t>(height));
  std::vector<uint32_t> row(static_cast<std::size_t>(width));
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = BenchPixel(x, y, width, height);
      const uint32_t grey = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
      row[static_cast<std::size_t>(x)] = bitCount <= 8 ? grey * paletteEntries / 256 : pixel;
    }
    PackRow(picture.BitCount, row, picture.PixelData);
  }
  const std::vector<uint8_t> file = MakeBmp(picture);
  picture.PixelData = {};  // at most two copies of a large picture at once
  return std::string(file.begin(), file.end());
}

PixelGrid BenchGrid(int32_t width, int32_t height) {
  PixelGrid grid{width, height, {}};
  grid.Values.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) grid.Values.push_back(BenchPixel(x, y, width, height));
  }
  return grid;
}
