// The fair picture's file form: the original's headers read, and the
// encoders of paletted and 24-bit files.

#include "repair/BmpFormat.h"

#include <new>
#include <optional>
#include <unordered_map>

namespace {

constexpr uint32_t FileHeaderBytes = 14;
constexpr uint32_t InfoHeaderBytes = 40;
constexpr uint32_t V4HeaderBytes = 108;
constexpr uint32_t V5HeaderBytes = 124;
constexpr uint32_t PaletteEntryBytes = 4;
constexpr uint32_t Uncompressed = 0;  // BI_RGB
constexpr uint32_t Rle8 = 1;          // BI_RLE8
constexpr uint32_t Rle4 = 2;          // BI_RLE4

// Whether `count` bytes from `at` on lie within `head`.
bool Holds(std::span<const uint8_t> head, std::size_t at, std::size_t count) {
  return at <= head.size() && head.size() - at >= count;
}

// A little-endian field of 1 to 4 bytes of `head`, nothing when the field
// passes its end.
std::optional<uint32_t> ReadLe(std::span<const uint8_t> head, std::size_t at, std::size_t count) {
  if (count > 4 || !Holds(head, at, count)) return std::nullopt;
  uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value |= uint32_t{head[at + i]} << (8 * i);
  return value;
}

bool IsPalettedDepth(uint32_t bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }

// Stored plainly, or run-length encoded at the depth that encoding is for.
bool IsKnownCompression(uint32_t compression, uint32_t bitCount) {
  return compression == Uncompressed || (compression == Rle8 && bitCount == 8) ||
         (compression == Rle4 && bitCount == 4);
}

void PutLe(std::string& bytes, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The file header and a 40-byte info header for a bottom-up, uncompressed
// picture, then the colour table.
void PutHeaders(std::string& file, const PixelGrid& pixels, uint16_t bitCount, std::span<const uint32_t> palette,
                uint64_t pixelBytes, uint64_t fileBytes) {
  const uint32_t tableBytes = static_cast<uint32_t>(palette.size()) * PaletteEntryBytes;
  file += "BM";
  PutLe(file, static_cast<uint32_t>(fileBytes), 4);
  PutLe(file, 0, 4);  // reserved
  PutLe(file, FileHeaderBytes + InfoHeaderBytes + tableBytes, 4);
  PutLe(file, InfoHeaderBytes, 4);
  PutLe(file, static_cast<uint32_t>(pixels.Width), 4);
  PutLe(file, static_cast<uint32_t>(pixels.Height), 4);  // positive: bottom row first
  PutLe(file, 1, 2);                                     // planes
  PutLe(file, bitCount, 2);
  PutLe(file, Uncompressed, 4);
  PutLe(file, static_cast<uint32_t>(pixelBytes), 4);
  PutLe(file, 2835, 4);  // 72 dots per inch, as pixels per metre
  PutLe(file, 2835, 4);
  PutLe(file, static_cast<uint32_t>(palette.size()), 4);                    // colours used
  PutLe(file, 0, 4);                                                        // colours important
  for (const uint32_t colour : palette) PutLe(file, colour & 0xFFFFFF, 4);  // B, G, R, 0
}

// Room for the whole file at once.
std::string ReservedFile(uint64_t fileBytes) {
  std::string file;
  try {
    file.reserve(static_cast<std::size_t>(fileBytes));
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  return file;
}

// Bytes of one stored row of `width` pixels of `bitCount` bits, padded to 4.
uint64_t StoredRowBytes(int32_t width, uint16_t bitCount) {
  return (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
}

bool SizesFit(const PixelGrid& pixels, uint16_t bitCount, std::size_t paletteEntries, uint64_t& rowBytes,
              uint64_t& pixelBytes, uint64_t& fileBytes) {
  if (pixels.Width <= 0 || pixels.Height <= 0) return false;
  if (ToSize(CheckedMul(pixels.Width, pixels.Height)) != pixels.Values.size()) FailIndex();
  rowBytes = StoredRowBytes(pixels.Width, bitCount);
  pixelBytes = rowBytes * static_cast<uint64_t>(pixels.Height);
  fileBytes = FileHeaderBytes + InfoHeaderBytes + paletteEntries * PaletteEntryBytes + pixelBytes;
  return fileBytes <= MaxBmpFileBytes && fileBytes <= std::string().max_size();
}

// The indexes of one row packed as `bitCount`-bit fields, leftmost pixel in
// the highest bits of its byte, padded with zeros to `rowBytes`.
void PutIndexRow(std::string& file, std::span<const uint8_t> row, uint16_t bitCount, std::size_t rowBytes) {
  const std::size_t start = file.size();
  file.append(rowBytes, '\0');
  const std::size_t perByte = 8u / bitCount;
  for (std::size_t x = 0; x < row.size(); ++x) {
    const std::size_t shift = 8u - bitCount - (x % perByte) * bitCount;
    char& byte = file[start + x / perByte];  // within the row just appended
    byte = static_cast<char>(static_cast<uint8_t>(byte) | (row[x] << shift));
  }
}

bool EncodeBmpIndexed(const PixelGrid& pixels, const BmpFormat& format, const std::vector<uint8_t>& indexes,
                      std::string& bytes) {
  uint64_t rowBytes = 0, pixelBytes = 0, fileBytes = 0;
  if (!SizesFit(pixels, format.BitCount, format.Palette.size(), rowBytes, pixelBytes, fileBytes)) return false;
  std::string file = ReservedFile(fileBytes);
  PutHeaders(file, pixels, format.BitCount, format.Palette, pixelBytes, fileBytes);
  const std::size_t width = ToSize(pixels.Width);
  for (int32_t y = pixels.Height - 1; y >= 0; --y) {
    const std::span<const uint8_t> row = CheckedSlice(std::span<const uint8_t>(indexes), ToSize(y) * width, width);
    PutIndexRow(file, row, format.BitCount, static_cast<std::size_t>(rowBytes));
  }
  if (file.size() != fileBytes) FailIndex();
  bytes = std::move(file);
  return true;
}

}  // namespace

BmpFormat ReadBmpFormat(std::span<const uint8_t> head) {
  const BmpFormat plain;
  if (head.size() < 2 || head[0] != 'B' || head[1] != 'M') return plain;
  const auto headerSize = ReadLe(head, 14, 4);
  if (!headerSize || (*headerSize != InfoHeaderBytes && *headerSize != V4HeaderBytes && *headerSize != V5HeaderBytes)) {
    return plain;
  }
  if (!Holds(head, FileHeaderBytes, *headerSize)) return plain;  // the whole header is at hand
  const uint32_t planes = *ReadLe(head, 26, 2);
  const uint32_t bitCount = *ReadLe(head, 28, 2);
  const uint32_t compression = *ReadLe(head, 30, 4);
  const uint32_t colorsUsed = *ReadLe(head, 46, 4);
  if (planes != 1 || !IsPalettedDepth(bitCount) || !IsKnownCompression(compression, bitCount)) return plain;

  // As velmora's reader takes the table: biClrUsed entries, 0 meaning the
  // depth's full size, never more than a pixel can index.
  const uint32_t depthEntries = 1u << bitCount;
  const uint32_t entries = colorsUsed == 0 || colorsUsed > depthEntries ? depthEntries : colorsUsed;
  const std::size_t tableStart = FileHeaderBytes + *headerSize;
  if (!Holds(head, tableStart, std::size_t{entries} * PaletteEntryBytes)) return plain;
  BmpFormat format;
  format.BitCount = static_cast<uint16_t>(bitCount);
  for (uint32_t i = 0; i < entries; ++i) {
    format.Palette.push_back(*ReadLe(head, tableStart + std::size_t{i} * PaletteEntryBytes, 3));
  }
  return format;
}

bool IndexPixels(const PixelGrid& pixels, std::span<const uint32_t> palette, std::vector<uint8_t>& indexes) {
  if (palette.size() > 256) return false;
  std::unordered_map<uint32_t, uint8_t> indexOf;
  for (std::size_t i = palette.size(); i-- > 0;) indexOf[palette[i]] = static_cast<uint8_t>(i);  // the first wins
  std::vector<uint8_t> fresh;
  try {
    fresh.resize(pixels.Values.size());
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  for (std::size_t i = 0; i < pixels.Values.size(); ++i) {
    const auto found = indexOf.find(pixels.Values[i]);
    if (found == indexOf.end()) return false;
    fresh[i] = found->second;
  }
  indexes = std::move(fresh);
  return true;
}

bool EncodeBmp24(const PixelGrid& pixels, std::string& bytes) {
  uint64_t rowBytes = 0, pixelBytes = 0, fileBytes = 0;
  if (!SizesFit(pixels, 24, 0, rowBytes, pixelBytes, fileBytes)) return false;
  std::string file = ReservedFile(fileBytes);
  PutHeaders(file, pixels, 24, {}, pixelBytes, fileBytes);
  const std::size_t padding = static_cast<std::size_t>(rowBytes) - ToSize(pixels.Width) * 3;
  for (int32_t y = pixels.Height - 1; y >= 0; --y) {
    for (const uint32_t value : GridRow(pixels, y)) {
      file += static_cast<char>(value & 0xFF);          // blue
      file += static_cast<char>((value >> 8) & 0xFF);   // green
      file += static_cast<char>((value >> 16) & 0xFF);  // red
    }
    file.append(padding, '\0');
  }
  if (file.size() != fileBytes) FailIndex();
  bytes = std::move(file);
  return true;
}

bool EncodeBmp(const PixelGrid& pixels, const BmpFormat& format, std::string& bytes, uint16_t& written) {
  std::vector<uint8_t> indexes;
  const bool paletted = IsPalettedDepth(format.BitCount) && !format.Palette.empty() &&
                        format.Palette.size() <= (std::size_t{1} << format.BitCount);
  if (paletted && IndexPixels(pixels, format.Palette, indexes)) {
    if (!EncodeBmpIndexed(pixels, format, indexes, bytes)) return false;
    written = format.BitCount;
    return true;
  }
  if (!EncodeBmp24(pixels, bytes)) return false;
  written = 24;
  return true;
}
