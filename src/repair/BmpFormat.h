#pragma once
// The form of the fair picture's file: the original's bit depth and colour
// table where they can hold the picture, 24 bits otherwise. The original's
// headers are read here from its first bytes, every size checked; the
// pixels themselves are velmora's decoder's business (src/image/bmp), so
// this reader needs no more than the depth, the compression and the table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "puzzle/Grids.h"

// How a file is written: 1, 4 or 8 bits per pixel with `Palette` as its
// colour table, or 24 bits per pixel (Palette empty).
struct BmpFormat {
  uint16_t BitCount = 24;
  std::vector<uint32_t> Palette;  // 0x00RRGGBB, at most 1 << BitCount entries
};

// How many of a file's first bytes ReadBmpFormat needs at most: the file
// header, the largest info header and a full table of 256 entries.
inline constexpr std::size_t BmpFormatHeadBytes = 14 + 124 + 256 * 4;

// The form to write a picture in, from the first bytes of its original
// file (all of them, or at least BmpFormatHeadBytes): the same depth and
// colour table for a 1-, 4- or 8-bit original with a 40-, 108- or 124-byte
// info header, stored plainly or (8 and 4 bits) run-length encoded. Any
// other file, or one whose headers do not add up, gives 24 bits.
BmpFormat ReadBmpFormat(std::span<const uint8_t> head);

// The largest BMP file the encoders make: its size fields are 32 bits.
inline constexpr uint64_t MaxBmpFileBytes = 0xFFFFFFFFu;

// The bytes of a 24-bit uncompressed BMP file of `pixels` (40-byte header,
// rows bottom first, each padded to 4 bytes). False, with `bytes` left
// alone, when the file would pass MaxBmpFileBytes.
bool EncodeBmp24(const PixelGrid& pixels, std::string& bytes);

// The bytes of an uncompressed BMP file of `pixels` in `format` (a 40-byte
// info header, the colour table, rows bottom first, each padded to 4
// bytes). A paletted format needs every colour of the picture in its
// table; where one is missing the file is written with 24 bits instead.
// `written` says which depth the file got. False, with `bytes` left alone,
// when the file would pass MaxBmpFileBytes.
bool EncodeBmp(const PixelGrid& pixels, const BmpFormat& format, std::string& bytes, uint16_t& written);

// The index of each pixel's colour in `palette` (the first entry of that
// colour), one per pixel. False when some colour is not in it.
bool IndexPixels(const PixelGrid& pixels, std::span<const uint32_t> palette, std::vector<uint8_t>& indexes);
