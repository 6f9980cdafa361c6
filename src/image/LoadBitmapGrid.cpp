#include "image/LoadBitmapGrid.h"

#include <cstring>

#include "image/DSMod.h"

namespace {

// True when a 32-bit surface of width × height pixels stays within 2^31 − 1
// bytes, so no size computation of the surface or the grid can overflow.
bool FitsSurface(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  return static_cast<int64_t>(width) * height * 4 <= INT32_MAX;
}

// The loaded picture selected into a memory device context, the blit's
// source. Going out of scope puts the context's previous bitmap back and
// releases the context, then the picture.
struct BlitSource {
  GdiBitmap Loaded = nullptr;
  GdiDc MemoryDc = nullptr;
  GdiObject PreviousBitmap = nullptr;
  ~BlitSource() {
    GdiSelectObject(MemoryDc, PreviousBitmap);
    GdiDeleteDc(MemoryDc);
    GdiDeleteObject(Loaded);
  }
};

// Destroys the surface when it goes out of scope.
struct SurfaceRelease {
  DibSurface& Surface;
  ~SurfaceRelease() { DestroyDibSurface(Surface); }
};

}  // namespace

// Every object is released in scope, so that a failure that a program
// catches instead of ending there (velmora-check goes on with its next
// picture) leaves neither objects nor a picture-sized block behind.
bool LoadBitmapGrid(const std::u16string& path, PixelGrid& pixels) {
  // The platform decodes the file in its own depth; one blit into a 32-bit
  // surface converts every depth to 0x??RRGGBB.
  const GdiBitmap loaded = GdiLoadImage(path);
  GdiBitmapRecord record;
  if (GdiGetObject(loaded, record) == 0) {
    GdiDeleteObject(loaded);
    return false;
  }
  const int32_t width = record.Width;
  const int32_t height = record.Height;
  if (!FitsSurface(width, height)) {
    // Larger than any 32-bit surface can be: the picture cannot be used.
    GdiDeleteObject(loaded);
    return false;
  }

  DibSurface surface;
  const SurfaceRelease surfaceRelease{surface};
  bool blitted = false;
  {
    BlitSource source{loaded};
    source.MemoryDc = GdiCreateCompatibleDc(nullptr);
    source.PreviousBitmap = GdiSelectObject(source.MemoryDc, loaded);
    const std::vector<uint32_t> noPalette;
    surface = CreateDibSurface(nullptr, 32, width, height, noPalette);
    blitted = GdiBitBlt(surface.MemoryDc, 0, 0, width, height, source.MemoryDc, 0, 0);
  }  // from here on only the surface holds the picture

  // Without pixel memory (a surface too large for the system) there is
  // nothing to read, and after a failed blit (the file unreadable half way,
  // or no memory to read it) the surface holds at most part of the picture:
  // either way the picture cannot be used.
  const int32_t rowBytes = CheckedMul(surface.Width, 4);
  if (surface.PixelBytes.empty() || !blitted) return false;

  PixelGrid fresh;
  fresh.Width = width;
  fresh.Height = height;
  ReserveGrid(fresh.Values, width, height);

  // Grid row y is memory row height − 1 − y; rows are appended top first.
  for (int32_t y = 0; y < height; ++y) {
    const int32_t i = CheckedSub(CheckedSub(height, 1), y);
    const std::span<const uint8_t> source = CheckedSlice(std::span<const uint8_t>(surface.PixelBytes),
                                                         ToSize(CheckedMul(i, surface.Stride)), ToSize(rowBytes));
    const std::span<uint32_t> row = AppendGridRow(fresh.Values, width);
    if (row.size_bytes() != source.size()) FailIndex();
    std::memcpy(row.data(), source.data(), source.size());
    for (uint32_t& value : row) value &= 0x00FFFFFF;
  }
  pixels = std::move(fresh);
  return true;
}
