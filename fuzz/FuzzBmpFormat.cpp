// libFuzzer target for the fair picture's file form (src/repair/BmpFormat):
// any bytes in, the form read from their headers without a read out of
// bounds; and where the decoder takes the file, the picture written in that
// form decodes to the same pixels, and a paletted one keeps its table.
//
// scripts/fuzz.sh builds and runs it, seeded from the repository's own
// pictures.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "image/bmp/DecodeBmp.h"
#include "repair/BmpFormat.h"

namespace {

// Larger pictures only slow the search: their headers are read all the
// same.
constexpr int64_t MaxFuzzPixels = int64_t{1} << 16;

std::span<const uint8_t> Bytes(const std::string& text) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const BmpFormat format = ReadBmpFormat(file);
  if (format.BitCount != 24 && (format.Palette.empty() || format.Palette.size() > (1u << format.BitCount))) {
    std::abort();
  }
  BmpSummary summary;
  if (SummarizeBmp(file.first(std::min(size, BmpHeadBytes)), size, summary) != BmpStatus::Ok) return 0;
  if (int64_t{summary.Width} * summary.Height > MaxFuzzPixels) return 0;
  BmpImage image;
  if (DecodeBmp(file, image) != BmpStatus::Ok) return 0;

  const PixelGrid pixels{image.Width, image.Height, image.Pixels};
  std::string bytes;
  uint16_t written = 0;
  if (!EncodeBmp(pixels, format, bytes, written)) std::abort();  // a small picture always fits
  BmpImage again;
  if (DecodeBmp(Bytes(bytes), again) != BmpStatus::Ok || again.Pixels != image.Pixels) std::abort();
  if (written != 24) {
    const BmpFormat kept = ReadBmpFormat(Bytes(bytes));
    if (written != format.BitCount || kept.BitCount != format.BitCount || kept.Palette != format.Palette) std::abort();
  }
  return 0;
}
