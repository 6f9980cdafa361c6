#pragma once
// The program's own BMP decoder: file bytes in, pixels out, no I/O. On POSIX
// it stands in for the Windows image loader, so it must give the pixels that
// the Windows loader and a blit into a 32-bit surface give.

#include <cstdint>
#include <span>
#include <vector>

// Why a file was refused. Every refusal has its own reason, so a test can
// tell that a file failed for the right cause. Some damage is no refusal,
// as it is none to Windows: any bit-field masks, colour tables short or
// long, and RLE streams that break off (they decode as far as they go).
enum class BmpStatus {
  Ok,
  Truncated,               // the file ends before a header or table it needs
  BadMagic,                // not "BM"
  BadHeaderSize,           // an info header size no loader knows
  UnsupportedHeader,       // a header Windows refuses (OS/2 2.x, 52/56 bytes)
  BadDimensions,           // width <= 0, height 0 or INT32_MIN
  TooLarge,                // the 32-bit surface would pass 2^31 - 1 bytes
  BadPlanes,               // planes != 1
  BadBitCount,             // a depth that is not 1, 4, 8, 16, 24 or 32
  BadCompression,          // a compression that does not fit the depth
  UnsupportedCompression,  // Huffman, RLE24, JPEG, PNG...
  BadPixelOffset,          // the pixel data cannot start where the file says
  OutOfMemory,             // the pixels could not be allocated
};

// The status in words, for a person reading a report.
const char* DescribeBmpStatus(BmpStatus status);
// The status's own name as the code spells it ("Truncated"), for tables and
// test expectations.
const char* BmpStatusName(BmpStatus status);

// A decoded picture: Width × Height values 0x00RRGGBB, row 0 the top row,
// each row's values next to each other, x increasing.
struct BmpImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
};

// Decodes `file`. On Ok, `image` holds the picture; on any other status
// `image` is left as it was.
BmpStatus DecodeBmp(std::span<const uint8_t> file, BmpImage& image);

// Where decoded pixels go when the caller owns the memory: Height rows of
// Width values 0x00RRGGBB, picture row y (0 = top) starting at
// Top + y × RowStep. A negative step gives rows bottom first, as a DIB
// section holds them, so the picture lands in its surface in one pass.
struct BmpTarget {
  uint32_t* Top = nullptr;
  std::ptrdiff_t RowStep = 0;
};
