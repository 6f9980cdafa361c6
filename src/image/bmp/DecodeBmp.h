#pragma once
// The program's own BMP decoder: file bytes in, pixels out, no I/O. On POSIX
// it stands in for the Windows image loader, so it must give the pixels that
// the Windows loader and a blit into a 32-bit surface give.
//
// This header is the decoder's one way in for the rest of the program: the
// whole-file decode (DecodeBmp) and the decode of a file read as it is
// decoded (SummarizeBmp, DecodeBmpInBands). Its layout records and row
// decoders (BmpLayout.h, ByteReader.h) are its own; outside src/image/bmp
// only its tests and fuzz target see them.

#include <cstddef>
#include <cstdint>
#include <functional>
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

// --- A file read as it is decoded ---------------------------------------------
//
// The POSIX loader reads only a file's start when it loads a picture, and
// the pixel data a band at a time when it blits it, straight into the
// surface, so the picture is held in memory once.

// How much of a file's start takes in every header, bit-field mask and
// colour table entry the decoder reads.
constexpr size_t BmpHeadBytes = 4096;

// What a checked file's headers say that its reader needs: the picture's
// size and where its pixel data lies.
struct BmpSummary {
  int32_t Width = 0;
  int32_t Height = 0;
  size_t PixelOffset = 0;  // where the pixel data starts in the file
  size_t PixelBytes = 0;   // how many bytes of pixel data may be read
};

// Checks a file of `fileSize` bytes of which only the start is at hand:
// `head` holds its first min(fileSize, BmpHeadBytes) bytes. Gives the same
// status as DecodeBmp gives the whole file, short of OutOfMemory; on Ok
// fills `summary`. Nothing is allocated.
BmpStatus SummarizeBmp(std::span<const uint8_t> head, size_t fileSize, BmpSummary& summary);

// Gives the pixel data, `offset` bytes past the summary's PixelOffset on: at
// most `length` bytes, fewer where the data ends or cannot be read (none at
// all when `offset` is not below the summary's PixelBytes). The span stays
// valid until the next call.
using BmpPixelSource = std::function<std::span<const uint8_t>(size_t offset, size_t length)>;

// Decodes every pixel of the file SummarizeBmp took (the same `head` and
// `fileSize`) into `target`, which has room for the summary's Width × Height;
// each of them is written, whatever the file holds, so the target need not be
// cleared first. The pixel data comes from `data`. Returns SummarizeBmp's
// status, and writes nothing unless it is Ok.
BmpStatus DecodeBmpInBands(std::span<const uint8_t> head, size_t fileSize, BmpTarget target,
                           const BmpPixelSource& data);
