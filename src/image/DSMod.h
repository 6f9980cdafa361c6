#pragma once
// An off-screen drawing surface whose pixel memory the program reads
// directly: a DIB section of a chosen size and depth, selected into a memory
// device context of its own. Whatever is blitted into MemoryDc lands in
// memory of a known layout: Height rows of Stride bytes, bottom row first.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Gdi.h"

struct DibSurface {
  GdiDc MemoryDc = nullptr;            // made for this surface
  GdiBitmap DibBitmap = nullptr;       // the DIB section
  void* Bits = nullptr;                // its pixel memory, as the platform hands it back
  GdiObject PreviousBitmap = nullptr;  // what MemoryDc held before; put back, never deleted
  int32_t BitCount = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // positive: rows lie bottom-up
  int32_t Stride = 0;  // bytes per row, a multiple of 4
  // The pixel memory as Stride × Height bytes: a view of the block at Bits,
  // so the surface holds one copy of the picture, not two. Empty when the
  // platform could not provide the memory.
  std::span<uint8_t> PixelBytes;
};

// Bytes per row for `width` pixels of `bitCount` bits: whole 32-bit words,
// and 4 for a width of 0.
int32_t ComputeStride(int32_t width, int32_t bitCount);

// A new surface. `palette` (RGBQUAD entries) is read only for a depth of 8
// bits or less: up to 2^bitCount entries from entry 0, which it must have.
DibSurface CreateDibSurface(GdiDc referenceDc, int32_t bitCount, int32_t width, int32_t height,
                            const std::vector<uint32_t>& palette);

// Releases the surface's objects: its previous bitmap back into MemoryDc,
// then the DIB section, then the device context.
void DestroyDibSurface(DibSurface& surface);
