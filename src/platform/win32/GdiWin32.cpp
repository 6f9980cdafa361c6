// The graphics calls of the bitmap loader and the DIB surface, forwarded to
// user32 and gdi32. The loader's call order and its releases live in
// src/image; this file only translates between the seam's types and the
// Windows ones.

#include <windows.h>

#include "platform/Gdi.h"
#include "platform/win32/WideText.h"

namespace {

HDC AsDc(GdiDc dc) { return static_cast<HDC>(dc); }
HGDIOBJ AsObject(GdiObject object) { return static_cast<HGDIOBJ>(object); }

// BITMAPINFO as CreateDIBSection reads it: the header, then a colour table
// of up to 256 entries.
struct FullBitmapInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};

}  // namespace

GdiBitmap GdiLoadImage(const std::u16string& path) {
  // The wide call: a file whose name the ANSI code page cannot hold (a
  // character outside code page 932, say) still loads. Both sizes 0 without
  // LR_DEFAULTSIZE: the picture's own size, in its own depth, as a DIB section.
  if (HasNul(path)) return nullptr;
  const std::wstring widePath = ToWindowsText(path);
  return LoadImageW(nullptr, widePath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}

int32_t GdiGetObject(GdiBitmap bitmap, GdiBitmapRecord& record) {
  BITMAP measured{};
  const int result = GetObjectA(AsObject(bitmap), sizeof(BITMAP), &measured);
  if (result == 0) return 0;
  record.Width = measured.bmWidth;
  record.Height = measured.bmHeight;
  return result;
}

GdiDc GdiCreateCompatibleDc(GdiDc reference) { return CreateCompatibleDC(AsDc(reference)); }

GdiObject GdiSelectObject(GdiDc dc, GdiObject object) { return SelectObject(AsDc(dc), AsObject(object)); }

GdiBitmap GdiCreateDibSection(GdiDc dc, const GdiBitmapInfo& info, void** bits) {
  FullBitmapInfo full{};
  full.Header.biSize = info.Size;
  full.Header.biWidth = info.Width;
  full.Header.biHeight = info.Height;
  full.Header.biPlanes = info.Planes;
  full.Header.biBitCount = info.BitCount;
  full.Header.biCompression = info.Compression;
  full.Header.biSizeImage = info.SizeImage;
  full.Header.biXPelsPerMeter = info.XPelsPerMeter;
  full.Header.biYPelsPerMeter = info.YPelsPerMeter;
  full.Header.biClrUsed = info.ClrUsed;
  full.Header.biClrImportant = info.ClrImportant;
  // Each entry of the seam's table is an RGBQUAD read as a little-endian
  // value: blue in the low byte, then green, red and the reserved byte.
  for (std::size_t i = 0; i < 256; ++i) {
    const uint32_t entry = info.Colors[i];
    full.Colors[i].rgbBlue = static_cast<BYTE>(entry & 0xFF);
    full.Colors[i].rgbGreen = static_cast<BYTE>((entry >> 8) & 0xFF);
    full.Colors[i].rgbRed = static_cast<BYTE>((entry >> 16) & 0xFF);
    full.Colors[i].rgbReserved = static_cast<BYTE>((entry >> 24) & 0xFF);
  }
  *bits = nullptr;
  HBITMAP section =
      CreateDIBSection(AsDc(dc), reinterpret_cast<const BITMAPINFO*>(&full), DIB_RGB_COLORS, bits, nullptr, 0);
  // Without a section there is no pixel memory, whatever the call left in
  // `bits`: the surface must see null, not a stale address.
  if (section == nullptr) *bits = nullptr;
  return section;
}

bool GdiBitBlt(GdiDc dest, int32_t x, int32_t y, int32_t width, int32_t height, GdiDc source, int32_t sourceX,
               int32_t sourceY) {
  const BOOL copied = BitBlt(AsDc(dest), x, y, width, height, AsDc(source), sourceX, sourceY, SRCCOPY);
  // GDI may batch drawing calls; the loader reads the DIB section's memory
  // directly right after the blit, so the batch is carried out now.
  const BOOL flushed = GdiFlush();
  return copied != FALSE && flushed != FALSE;
}

void GdiDeleteObject(GdiObject object) { DeleteObject(AsObject(object)); }

void GdiDeleteDc(GdiDc dc) { DeleteDC(AsDc(dc)); }
