#pragma once
// Inside the BMP decoder: what it knows about a file once it has been
// checked, and its pixel stages. Every field of the layout has been validated
// against the file's size, so the pixel stages can use them without checking
// the headers again. The rest of the program decodes through DecodeBmp.h;
// only the decoder's own files, its tests and its fuzz target include this.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/bmp/DecodeBmp.h"

namespace bmp {

// How the pixel data is laid out, one tight row loop per kind.
enum class PixelKind {
  Indexed1,
  Indexed4,
  Indexed8,
  Rle4,
  Rle8,
  Masks16,  // 16-bit, BI_RGB (5-5-5) or bit fields
  Rgb24,
  Rgb32,    // 32-bit BI_RGB: bytes B, G, R, unused
  Masks32,  // 32-bit bit fields
};

// One colour channel of a bit-field pixel, reduced to a lookup: shift the
// pixel right by Shift, keep IndexMask, and Widen gives the 8-bit channel.
struct MaskChannel {
  uint32_t Shift = 0;
  uint32_t IndexMask = 0;
  std::array<uint8_t, 256> Widen{};
};

struct BmpLayout {
  int32_t Width = 0;
  int32_t Height = 0;    // always positive here
  bool TopDown = false;  // first stored row is the top row
  uint16_t BitCount = 0;
  PixelKind Kind = PixelKind::Indexed8;

  // Colour table (depths 1, 4 and 8 only): where it starts, bytes per entry
  // (3 for the 12-byte header, 4 otherwise) and how many entries to read.
  size_t PaletteOffset = 0;
  size_t PaletteEntrySize = 4;
  uint32_t PaletteEntries = 0;

  // Bit-field masks for red, green and blue (Masks16 and Masks32).
  std::array<uint32_t, 3> Masks{};

  // Pixel data: where it starts and how many bytes of it may be read. For
  // RLE this is the stream's length; for stored rows, what the file holds
  // (which may be less than the rows need).
  size_t PixelOffset = 0;
  size_t PixelBytes = 0;
  size_t Stride = 0;  // bytes per stored row, with padding (not RLE)
};

// Checks every header field against the file and fills `layout`. Nothing is
// allocated here; Ok means the pixel stages may run.
BmpStatus ValidateBmp(std::span<const uint8_t> file, BmpLayout& layout);

// The same checks for a file of `fileSize` bytes of which only the start is
// at hand: `head` holds its first min(fileSize, BmpHeadBytes) bytes.
BmpStatus ValidateBmp(std::span<const uint8_t> head, size_t fileSize, BmpLayout& layout);

// Builds a channel lookup from a mask (0 gives a channel that is always 0).
MaskChannel MakeMaskChannel(uint32_t mask);

// Row decoders. `row` holds at least the bytes of one stored row of the
// layout's width; `out` has Width entries.
void DecodeMaskRow16(const uint8_t* row, uint32_t* out, int32_t width, const std::array<MaskChannel, 3>& channels);
void DecodeMaskRow32(const uint8_t* row, uint32_t* out, int32_t width, const std::array<MaskChannel, 3>& channels);

// Decodes every pixel of a checked file into `target`, which has room for
// the layout's Width × Height; each of them is written, whatever the file
// holds, so the target need not be cleared first. `file` is the whole file,
// from which `layout` was made.
void DecodeBmpPixels(std::span<const uint8_t> file, const BmpLayout& layout, BmpTarget target);

// The same for a file read as it is decoded: `head` as for ValidateBmp, the
// pixel data from `data`.
void DecodeBmpPixels(std::span<const uint8_t> head, const BmpLayout& layout, BmpTarget target,
                     const BmpPixelSource& data);

// Decodes an RLE4/RLE8 stream of `streamBytes` bytes, read from `source` a
// piece at a time, into `target`, which must already hold palette entry 0
// everywhere. A source that gives fewer bytes than asked for ends the stream
// there.
void DecodeRle(const BmpPixelSource& source, size_t streamBytes, const BmpLayout& layout,
               const std::array<uint32_t, 256>& palette, BmpTarget target);

}  // namespace bmp
