#include "image/DSMod.h"

#include <algorithm>
#include <cstring>

#include "core/Checked.h"

int32_t ComputeStride(int32_t width, int32_t bitCount) {
  // ((width × bitCount − 1) ÷ 32 + 1) × 4 with division truncated toward
  // zero: for a width of 0, −1 ÷ 32 is 0 and the stride is 4. The steps
  // are worked out in 64 bits, where none of them can overflow, and only
  // the stride must fit in 32: a row of a 32-bit surface 2^26 pixels wide
  // has 2^31 bits, one past the 32-bit range, but only 2^28 bytes.
  const int64_t bits = int64_t{width} * bitCount;
  return CheckedNarrow(((bits - 1) / 32 + 1) * 4);
}

DibSurface CreateDibSurface(GdiDc referenceDc, int32_t bitCount, int32_t width, int32_t height,
                            const std::vector<uint32_t>& palette) {
  DibSurface surface;
  surface.MemoryDc = GdiCreateCompatibleDc(referenceDc);
  surface.BitCount = bitCount;
  surface.Width = width;
  surface.Height = height;
  surface.Stride = ComputeStride(width, bitCount);
  const int32_t imageBytes = CheckedMul(surface.Stride, height);
  if (bitCount < INT16_MIN || bitCount > INT16_MAX) FailOverflow();

  GdiBitmapInfo info;
  info.Size = 40;
  info.Width = width;
  info.Height = height;
  info.Planes = 1;
  info.BitCount = static_cast<uint16_t>(bitCount);
  info.SizeImage = static_cast<uint32_t>(imageBytes);

  if (bitCount <= 8) {
    // 2^bitCount entries from entry 0. A shorter palette is copied as far as
    // it goes and the rest of the table stays zero: nothing is read past it.
    if (palette.empty() || bitCount < 0) FailIndex();
    const std::size_t entries = std::min(std::size_t{1} << bitCount, palette.size());
    std::memcpy(info.Colors, palette.data(), entries * sizeof(uint32_t));
  }

  surface.DibBitmap = GdiCreateDibSection(surface.MemoryDc, info, &surface.Bits);
  if (surface.Bits != nullptr) {
    surface.PixelBytes = std::span<uint8_t>(static_cast<uint8_t*>(surface.Bits), ToSize(imageBytes));
  }
  surface.PreviousBitmap = GdiSelectObject(surface.MemoryDc, surface.DibBitmap);
  return surface;
}

void DestroyDibSurface(DibSurface& surface) {
  GdiSelectObject(surface.MemoryDc, surface.PreviousBitmap);
  GdiDeleteObject(surface.DibBitmap);
  GdiDeleteDc(surface.MemoryDc);
}
