#pragma once
// Builds BMP file bytes from a short description: the one BMP writer of the
// tests and benchmarks. The decoder tests describe every field; the stage
// and program tests use the shorthands at the end.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class BmpHeaderKind {
  Core12,  // OS/2 1.x BITMAPCOREHEADER: 16-bit sizes, 3-byte colour entries
  Info40,  // BITMAPINFOHEADER
  V4,      // BITMAPV4HEADER (108 bytes)
  V5,      // BITMAPV5HEADER (124 bytes)
};

struct BmpDescription {
  BmpHeaderKind Header = BmpHeaderKind::Info40;
  // When set, the info header is written with this size: the fields of the
  // 40-byte header (or of V5 for sizes past 40), cut short or padded with
  // zeros. Used for headers the decoder must refuse (16, 52, 56, 64, 66...).
  std::optional<uint32_t> HeaderSize;

  int32_t Width = 1;
  int32_t Height = 1;  // negative: top-down (Core12 writes the low 16 bits)
  uint16_t Planes = 1;
  uint16_t BitCount = 24;
  uint32_t Compression = 0;

  std::vector<uint32_t> Palette;    // 0x00RRGGBB, written as the colour table
  std::optional<uint32_t> ClrUsed;  // default: Palette.size()
  // Red, green, blue, alpha masks. After a 40-byte header they follow the
  // header (three of them, four for BI_ALPHABITFIELDS); in V4/V5 they are
  // part of the header. Not written when unset.
  std::optional<std::array<uint32_t, 4>> Masks;

  uint32_t GapBytes = 0;              // zero bytes between the table and the pixels
  std::vector<uint8_t> PixelData;     // stored rows or an RLE stream
  std::optional<uint32_t> OffBits;    // default: where PixelData starts
  std::optional<uint32_t> SizeImage;  // default: PixelData.size()
};

std::vector<uint8_t> MakeBmp(const BmpDescription& description);

// MakeBmp's bytes as a string, for files written by the program tests.
std::string MakeBmpString(const BmpDescription& description);

// Appends one row of pixel values as PackRows stores it, padded to 4 bytes.
void PackRow(uint16_t bitCount, const std::vector<uint32_t>& row, std::vector<uint8_t>& bytes);

// Stores rows of pixel values as a BMP does: indexes for 1/4/8 bits, raw
// 16/32-bit values, 0xRRGGBB for 24 bits; each row padded to 4 bytes.
// `rowsTopFirst` lists the top row first; the result is bottom-up unless
// `topDown`.
std::vector<uint8_t> PackRows(uint16_t bitCount, const std::vector<std::vector<uint32_t>>& rowsTopFirst,
                              bool topDown = false);

// A picture from rows of values (top row first), packed by PackRows:
// Width and Height from the rows (Height negative when `topDown`),
// BI_RGB, the given colour table.
BmpDescription PictureFromRows(uint16_t bitCount, const std::vector<std::vector<uint32_t>>& rowsTopFirst,
                               std::vector<uint32_t> palette = {}, bool topDown = false);

// Appends little-endian values, for hand-made headers and RLE streams.
void PutU16(std::vector<uint8_t>& bytes, uint32_t value);
void PutU32(std::vector<uint8_t>& bytes, uint32_t value);

// --- Shorthands: a 40-byte header, uncompressed, bottom row first ---------------

// A 24-bit file of `width` × `height` pixels 0x00RRGGBB, `pixels` top row first.
std::string SimpleBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// A 32-bit file; the top byte of each value is stored as given.
std::string SimpleBmp32(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

// An 8-bit file with the colour table `palette` (0x00RRGGBB entries) and one
// index per pixel, top row first.
std::string SimpleBmp8(int32_t width, int32_t height, const std::vector<uint8_t>& indexes,
                       const std::vector<uint32_t>& palette);

// A 1-bit file of black (index 0) and white (index 1) pixels, for large
// pictures in small files: every byte of stored row r (r = 0 the bottom row)
// is storedRowByte(r), each bit one pixel, the first pixel in the top bit.
std::string SimpleBmp1(int32_t width, int32_t height, uint8_t (*storedRowByte)(int32_t row));
