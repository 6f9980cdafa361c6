#include "BenchPictures.h"

#include <algorithm>

namespace {

void PutU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

uint32_t Hash(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7feb352dU;
  value ^= value >> 15;
  value *= 0x846ca68bU;
  value ^= value >> 16;
  return value;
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
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
  const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
  const uint32_t offset = 14 + 40 + 4 * paletteEntries;
  std::string out;
  out.reserve(offset + pixelBytes);
  out += "BM";
  PutU32(out, static_cast<uint32_t>(offset + pixelBytes));
  PutU32(out, 0);
  PutU32(out, offset);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(width));
  PutU32(out, static_cast<uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, static_cast<uint32_t>(bitCount));
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(pixelBytes));
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, paletteEntries);
  PutU32(out, 0);
  for (uint32_t i = 0; i < paletteEntries; ++i) {
    const uint32_t grey = paletteEntries == 1 ? 0 : i * 255 / (paletteEntries - 1);
    PutU32(out, (grey << 16) | (grey << 8) | grey);
  }
  std::string row(stride, '\0');
  for (int32_t y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), '\0');
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t pixel = BenchPixel(x, y, width, height);
      const auto ux = static_cast<std::size_t>(x);
      if (bitCount == 24 || bitCount == 32) {
        const std::size_t at = ux * static_cast<std::size_t>(bitCount / 8);
        row[at] = static_cast<char>(pixel & 0xFF);
        row[at + 1] = static_cast<char>((pixel >> 8) & 0xFF);
        row[at + 2] = static_cast<char>((pixel >> 16) & 0xFF);
      } else {
        const uint32_t grey = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
        const uint32_t index = grey * paletteEntries / 256;
        const std::size_t bit = ux * static_cast<std::size_t>(bitCount);
        const auto shift = static_cast<unsigned>(8 - bitCount - static_cast<int>(bit % 8));
        row[bit / 8] = static_cast<char>(static_cast<uint8_t>(row[bit / 8]) | (index << shift));
      }
    }
    out += row;
  }
  return out;
}

PixelGrid BenchGrid(int32_t width, int32_t height) {
  PixelGrid grid{width, height, {}};
  grid.Values.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) grid.Values.push_back(BenchPixel(x, y, width, height));
  }
  return grid;
}
