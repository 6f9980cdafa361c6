// libFuzzer target for the BMP decoder: any bytes in, a picture or a
// refusal out, and never a read or write out of bounds.
//
// Build and run (clang):
//   cmake -S . -B build/fuzz -G Ninja -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
//         -DCMAKE_CXX_COMPILER=clang++ && cmake --build build/fuzz
//   ./build/fuzz/fuzz/FuzzDecodeBmp -max_total_time=60 corpus-dir tests/data/bmpsuite/{g,q,b} tests/data/bmp/bad
// scripts/fuzz.sh does both, seeded from the repository's own pictures.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/bmp/DecodeBmp.h"

// A header of a few dozen bytes may rightly ask for a picture of nearly
// 2 GiB, whose missing pixels are all zero. Such pictures are decoded by the
// tests; here they would only slow the search, so they are checked but not
// decoded.
constexpr int64_t MaxFuzzPixels = int64_t{1} << 22;

namespace {

// Pictures the band reading below is tried on: enough for several bands of
// small rows and for rows longer than a band, few enough to keep the search
// fast.
constexpr int64_t MaxBandFuzzPixels = int64_t{1} << 16;

// Decodes the file again as the POSIX loader does: headers from its first
// bytes, pixel data handed over in bands, each band in a heap block of
// exactly the bytes given (so a read past it shows), rows bottom first.
// With `most` below the bands' length every band comes short, as from a
// file that shrank. Returns the rows bottom first.
std::vector<uint32_t> DecodeInBands(std::span<const uint8_t> file, std::size_t most) {
  BmpSummary summary;
  const std::span<const uint8_t> head = file.first(std::min(file.size(), BmpHeadBytes));
  if (SummarizeBmp(head, file.size(), summary) != BmpStatus::Ok) std::abort();  // DecodeBmp took it
  const std::size_t width = static_cast<std::size_t>(summary.Width);
  std::vector<uint32_t> bottomUp(width * static_cast<std::size_t>(summary.Height));
  const std::span<const uint8_t> data = file.subspan(summary.PixelOffset, summary.PixelBytes);
  std::vector<uint8_t> band;
  const auto rowStep = static_cast<std::ptrdiff_t>(width);
  const BmpStatus status =
      DecodeBmpInBands(head, file.size(), BmpTarget{bottomUp.data() + (summary.Height - 1) * rowStep, -rowStep},
                       [&](std::size_t offset, std::size_t length) {
                         if (offset > data.size()) std::abort();
                         const std::size_t given = std::min({length, data.size() - offset, most});
                         band.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                     data.begin() + static_cast<std::ptrdiff_t>(offset + given));
                         band.shrink_to_fit();
                         return std::span<const uint8_t>(band);
                       });
  if (status != BmpStatus::Ok) std::abort();
  return bottomUp;
}

// True when `bottomUp` holds the rows of `image` in reverse order.
bool SameRowsReversed(const std::vector<uint32_t>& bottomUp, const BmpImage& image) {
  const std::size_t width = static_cast<std::size_t>(image.Width);
  const std::size_t height = static_cast<std::size_t>(image.Height);
  if (bottomUp.size() != image.Pixels.size()) return false;
  for (std::size_t y = 0; y < height; ++y) {
    // memcmp rather than a loop: the fuzzer traces every compare a loop makes.
    if (std::memcmp(image.Pixels.data() + y * width, bottomUp.data() + (height - 1 - y) * width, width * 4) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  BmpSummary summary;
  if (SummarizeBmp(file.first(std::min(size, BmpHeadBytes)), size, summary) == BmpStatus::Ok &&
      int64_t{summary.Width} * summary.Height > MaxFuzzPixels) {
    return 0;
  }
  BmpImage image;
  const BmpStatus status = DecodeBmp(std::span<const uint8_t>(data, size), image);
  if (status == BmpStatus::Ok) {
    // A decoded picture is whole and within the stated ceiling.
    const bool whole =
        image.Width > 0 && image.Height > 0 &&
        image.Pixels.size() == static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) &&
        image.Pixels.size() * 4 <= 0x7FFFFFFF;
    if (!whole) std::abort();
    for (const uint32_t value : image.Pixels) {
      if ((value >> 24) != 0) std::abort();
    }
    // Read in bands, the same picture; read short, no fault.
    if (int64_t{image.Width} * image.Height <= MaxBandFuzzPixels) {
      const std::span<const uint8_t> file(data, size);
      if (!SameRowsReversed(DecodeInBands(file, SIZE_MAX), image)) std::abort();
      DecodeInBands(file, size % 61 + 1);
    }
  } else if (!image.Pixels.empty() || image.Width != 0) {
    std::abort();  // a refusal leaves the picture untouched
  }
  return 0;
}
