#pragma once
// The graphics calls that the bitmap loader and the DIB surface make, in the
// shape of the Windows calls of the same name. On Windows they forward to
// user32 and gdi32; on POSIX a small emulation stands behind them, built on
// the program's own BMP decoder.

#include <cstdint>
#include <string>

using GdiDc = void*;      // HDC
using GdiBitmap = void*;  // HBITMAP
using GdiObject = void*;  // HGDIOBJ

// The fields of BITMAP that the loader reads.
struct GdiBitmapRecord {
  int32_t Width = 0;   // bmWidth
  int32_t Height = 0;  // bmHeight
};

// BITMAPINFO with room for a 256-entry colour table.
struct GdiBitmapInfo {
  uint32_t Size = 40;        // biSize
  int32_t Width = 0;         // biWidth
  int32_t Height = 0;        // biHeight, positive: rows bottom-up
  uint16_t Planes = 1;       // biPlanes
  uint16_t BitCount = 0;     // biBitCount
  uint32_t Compression = 0;  // biCompression, BI_RGB
  uint32_t SizeImage = 0;    // biSizeImage
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  uint32_t ClrUsed = 0;
  uint32_t ClrImportant = 0;
  uint32_t Colors[256] = {};  // RGBQUAD entries: blue, green, red, reserved
};

// LoadImageW(null, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION): the
// wide call, so a path the ANSI code page cannot hold still loads.
GdiBitmap GdiLoadImage(const std::u16string& path);
// GetObjectA(bitmap, sizeof(BITMAP), &record): 0 when the handle is no bitmap.
int32_t GdiGetObject(GdiBitmap bitmap, GdiBitmapRecord& record);
GdiDc GdiCreateCompatibleDc(GdiDc reference);
GdiObject GdiSelectObject(GdiDc dc, GdiObject object);
// CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, null, 0).
GdiBitmap GdiCreateDibSection(GdiDc dc, const GdiBitmapInfo& info, void** bits);
// BitBlt(dest, x, y, width, height, source, sourceX, sourceY, SRCCOPY):
// false when the blit failed and the surface may not hold the picture.
bool GdiBitBlt(GdiDc dest, int32_t x, int32_t y, int32_t width, int32_t height, GdiDc source, int32_t sourceX,
               int32_t sourceY);
void GdiDeleteObject(GdiObject object);
void GdiDeleteDc(GdiDc dc);
