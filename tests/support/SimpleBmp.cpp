#include "support/SimpleBmp.h"

namespace {

void PutU16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

std::string Headers(int32_t width, int32_t height, uint32_t bitCount, uint32_t paletteEntries, uint32_t pixelBytes) {
  const uint32_t offset = 14 + 40 + 4 * paletteEntries;
  std::string out = "BM";
  PutU32(out, offset + pixelBytes);
  PutU32(out, 0);
  PutU32(out, offset);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(width));
  PutU32(out, static_cast<uint32_t>(height));
  PutU16(out, 1);
  PutU16(out, bitCount);
  PutU32(out, 0);  // BI_RGB
  PutU32(out, pixelBytes);
  PutU32(out, 2835);
  PutU32(out, 2835);
  PutU32(out, paletteEntries);
  PutU32(out, 0);
  return out;
}

template <typename PutPixel>
std::string Build(int32_t width, int32_t height, uint32_t bitCount, const std::vector<uint32_t>& palette,
                  PutPixel putPixel) {
  const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
  std::string out = Headers(width, height, bitCount, static_cast<uint32_t>(palette.size()),
                            static_cast<uint32_t>(stride * static_cast<std::size_t>(height)));
  for (uint32_t entry : palette) PutU32(out, entry);
  for (int32_t y = height - 1; y >= 0; --y) {
    const std::size_t rowStart = out.size();
    for (int32_t x = 0; x < width; ++x) putPixel(out, static_cast<std::size_t>(x + y * width));
    out.resize(rowStart + stride, '\0');
  }
  return out;
}

}  // namespace

std::string SimpleBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  return Build(width, height, 24, {}, [&](std::string& out, std::size_t i) {
    out += static_cast<char>(pixels[i] & 0xFF);
    out += static_cast<char>((pixels[i] >> 8) & 0xFF);
    out += static_cast<char>((pixels[i] >> 16) & 0xFF);
  });
}

std::string SimpleBmp32(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
  return Build(width, height, 32, {}, [&](std::string& out, std::size_t i) { PutU32(out, pixels[i]); });
}

std::string SimpleBmp8(int32_t width, int32_t height, const std::vector<uint8_t>& indexes,
                       const std::vector<uint32_t>& palette) {
  return Build(width, height, 8, palette,
               [&](std::string& out, std::size_t i) { out += static_cast<char>(indexes[i]); });
}
