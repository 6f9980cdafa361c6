#include "support/MakeBmp.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

void PutU16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value & 0xFFu));
  bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFFu));
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
  PutU16(bytes, value & 0xFFFFu);
  PutU16(bytes, value >> 16);
}

namespace {

// The info header fields up to and including the V5 header (124 bytes).
std::vector<uint8_t> InfoHeaderFields(const BmpDescription& d, uint32_t size, uint32_t clrUsed, uint32_t sizeImage) {
  std::vector<uint8_t> h;
  PutU32(h, size);
  PutU32(h, static_cast<uint32_t>(d.Width));
  PutU32(h, static_cast<uint32_t>(d.Height));
  PutU16(h, d.Planes);
  PutU16(h, d.BitCount);
  PutU32(h, d.Compression);
  PutU32(h, sizeImage);
  PutU32(h, 2835);  // 72 dpi
  PutU32(h, 2835);
  PutU32(h, clrUsed);
  PutU32(h, 0);  // biClrImportant
  // V4 fields: masks, colour space type, endpoints, gamma; then V5 fields.
  const std::array<uint32_t, 4> masks = d.Masks.value_or(std::array<uint32_t, 4>{});
  for (uint32_t mask : masks) PutU32(h, mask);
  PutU32(h, 0x73524742u);  // 'sRGB'
  h.resize(124, 0);
  return h;
}

}  // namespace

std::vector<uint8_t> MakeBmp(const BmpDescription& d) {
  std::vector<uint8_t> info;
  const uint32_t clrUsed = d.ClrUsed.value_or(static_cast<uint32_t>(d.Palette.size()));
  const uint32_t sizeImage = d.SizeImage.value_or(static_cast<uint32_t>(d.PixelData.size()));
  size_t entrySize = 4;
  if (d.HeaderSize) {
    info = InfoHeaderFields(d, *d.HeaderSize, clrUsed, sizeImage);
    info.resize(*d.HeaderSize, 0);
  } else {
    switch (d.Header) {
      case BmpHeaderKind::Core12:
        PutU32(info, 12);
        PutU16(info, static_cast<uint32_t>(d.Width) & 0xFFFFu);
        PutU16(info, static_cast<uint32_t>(d.Height) & 0xFFFFu);
        PutU16(info, d.Planes);
        PutU16(info, d.BitCount);
        entrySize = 3;
        break;
      case BmpHeaderKind::Info40:
        info = InfoHeaderFields(d, 40, clrUsed, sizeImage);
        info.resize(40);
        if (d.Masks) {
          const size_t count = d.Compression == 6 ? 4 : 3;
          for (size_t i = 0; i < count; ++i) PutU32(info, (*d.Masks)[i]);
        }
        break;
      case BmpHeaderKind::V4:
        info = InfoHeaderFields(d, 108, clrUsed, sizeImage);
        info.resize(108);
        break;
      case BmpHeaderKind::V5: info = InfoHeaderFields(d, 124, clrUsed, sizeImage); break;
    }
  }

  std::vector<uint8_t> table;
  for (uint32_t colour : d.Palette) {
    table.push_back(static_cast<uint8_t>(colour & 0xFFu));
    table.push_back(static_cast<uint8_t>((colour >> 8) & 0xFFu));
    table.push_back(static_cast<uint8_t>((colour >> 16) & 0xFFu));
    if (entrySize == 4) table.push_back(0);
  }

  const size_t pixelStart = 14 + info.size() + table.size() + d.GapBytes;
  const size_t total = pixelStart + d.PixelData.size();
  std::vector<uint8_t> file;
  file.push_back('B');
  file.push_back('M');
  PutU32(file, static_cast<uint32_t>(total));
  PutU32(file, 0);
  PutU32(file, d.OffBits.value_or(static_cast<uint32_t>(pixelStart)));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), table.begin(), table.end());
  file.resize(file.size() + d.GapBytes, 0);
  file.insert(file.end(), d.PixelData.begin(), d.PixelData.end());
  return file;
}

std::string MakeBmpString(const BmpDescription& description) {
  const std::vector<uint8_t> bytes = MakeBmp(description);
  return std::string(bytes.begin(), bytes.end());
}

void PackRow(uint16_t bitCount, const std::vector<uint32_t>& row, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  switch (bitCount) {
    case 1:
    case 4:
    case 8: {
      const size_t perByte = 8u / bitCount;
      bytes.assign((row.size() + perByte - 1) / perByte, 0);
      for (size_t x = 0; x < row.size(); ++x) {
        const uint32_t shift = static_cast<uint32_t>(8u - bitCount * (x % perByte + 1));
        bytes[x / perByte] = static_cast<uint8_t>(bytes[x / perByte] | ((row[x] & ((1u << bitCount) - 1u)) << shift));
      }
      break;
    }
    case 16:
      for (uint32_t v : row) PutU16(bytes, v);
      break;
    case 24:
      for (uint32_t v : row) {
        bytes.push_back(static_cast<uint8_t>(v & 0xFFu));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFFu));
        bytes.push_back(static_cast<uint8_t>((v >> 16) & 0xFFu));
      }
      break;
    case 32:
      for (uint32_t v : row) PutU32(bytes, v);
      break;
    default: throw std::invalid_argument("PackRow: unsupported bit count");
  }
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> PackRows(uint16_t bitCount, const std::vector<std::vector<uint32_t>>& rowsTopFirst, bool topDown) {
  std::vector<uint8_t> out;
  const size_t height = rowsTopFirst.size();
  for (size_t n = 0; n < height; ++n) PackRow(bitCount, rowsTopFirst[topDown ? n : height - 1 - n], out);
  return out;
}

BmpDescription PictureFromRows(uint16_t bitCount, const std::vector<std::vector<uint32_t>>& rowsTopFirst,
                               std::vector<uint32_t> palette, bool topDown) {
  BmpDescription d;
  d.BitCount = bitCount;
  d.Width = rowsTopFirst.empty() ? 0 : static_cast<int32_t>(rowsTopFirst.front().size());
  d.Height = static_cast<int32_t>(rowsTopFirst.size());
  if (topDown) d.Height = -d.Height;
  d.Palette = std::move(palette);
  d.PixelData = PackRows(bitCount, rowsTopFirst, topDown);
  return d;
}

namespace {

std::vector<std::vector<uint32_t>> RowsOf(int32_t width, int32_t height, const std::vector<uint32_t>& values) {
  std::vector<std::vector<uint32_t>> rows;
  for (int32_t y = 0; y < height; ++y) {
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(y) * width;
    rows.emplace_back(first, first + width);
  }
  return rows;
}

}  // namespace

std::string SimpleBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  return MakeBmpString(PictureFromRows(24, RowsOf(width, height, pixels)));
}

std::string SimpleBmp32(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  return MakeBmpString(PictureFromRows(32, RowsOf(width, height, pixels)));
}

std::string SimpleBmp8(int32_t width, int32_t height, const std::vector<uint8_t>& indexes,
                       const std::vector<uint32_t>& palette) {
  return MakeBmpString(
      PictureFromRows(8, RowsOf(width, height, std::vector<uint32_t>(indexes.begin(), indexes.end())), palette));
}

std::string SimpleBmp1(int32_t width, int32_t height, uint8_t (*storedRowByte)(int32_t row)) {
  // The stored rows are filled byte by byte, padding included: a picture of
  // 2^26 pixels would take 256 MB as PackRows' values.
  BmpDescription description;
  description.BitCount = 1;
  description.Width = width;
  description.Height = height;
  description.Palette = {0x000000, 0xFFFFFF};
  const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  description.PixelData.reserve(stride * static_cast<std::size_t>(height));
  for (int32_t row = 0; row < height; ++row)
    description.PixelData.insert(description.PixelData.end(), stride, storedRowByte(row));
  return MakeBmpString(description);
}
