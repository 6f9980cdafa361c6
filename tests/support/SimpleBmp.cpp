#include "support/SimpleBmp.h"

#include "support/MakeBmp.h"

namespace {

std::vector<std::vector<uint32_t>> RowsOf(int32_t width, int32_t height, const std::vector<uint32_t>& values) {
  std::vector<std::vector<uint32_t>> rows;
  for (int32_t y = 0; y < height; ++y) {
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(y) * width;
    rows.emplace_back(first, first + width);
  }
  return rows;
}

std::string FileOf(const BmpDescription& description) {
  const std::vector<uint8_t> bytes = MakeBmp(description);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string SimpleBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  return FileOf(PictureFromRows(24, RowsOf(width, height, pixels)));
}

std::string SimpleBmp32(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  return FileOf(PictureFromRows(32, RowsOf(width, height, pixels)));
}

std::string SimpleBmp8(int32_t width, int32_t height, const std::vector<uint8_t>& indexes,
                       const std::vector<uint32_t>& palette) {
  return FileOf(PictureFromRows(8, RowsOf(width, height, std::vector<uint32_t>(indexes.begin(), indexes.end())), palette));
}

std::string SimpleBmp1(int32_t width, int32_t height, uint8_t (*storedRowByte)(int32_t row)) {
  BmpDescription description;
  description.BitCount = 1;
  description.Width = width;
  description.Height = height;
  description.Palette = {0x000000, 0xFFFFFF};
  const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  description.PixelData.reserve(stride * static_cast<std::size_t>(height));
  for (int32_t row = 0; row < height; ++row) description.PixelData.insert(description.PixelData.end(), stride, storedRowByte(row));
  return FileOf(description);
}
