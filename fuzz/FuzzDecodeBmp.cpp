// libFuzzer target for the BMP decoder: any bytes in, a picture or a
// refusal out, and never a read or write out of bounds.
//
// Build and run (clang):
//   cmake -S . -B build/fuzz -G Ninja -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF \
//         -DCMAKE_CXX_COMPILER=clang++ && cmake --build build/fuzz
//   ./build/fuzz/fuzz/FuzzDecodeBmp -max_total_time=60 corpus-dir ../shared/bmpsuite/{g,q,b}
// scripts/fuzz.sh does both, starting from the BMP suite and the project's fixtures.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/bmp/BmpLayout.h"
#include "image/bmp/DecodeBmp.h"

// A header of a few dozen bytes may rightly ask for a picture of nearly
// 2 GiB, whose missing pixels are all zero. Such pictures are decoded by the
// tests; here they would only slow the search, so they are checked but not
// decoded.
constexpr int64_t MaxFuzzPixels = int64_t{1} << 22;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  bmp::BmpLayout layout;
  if (bmp::ValidateBmp(std::span<const uint8_t>(data, size), layout) == BmpStatus::Ok &&
      int64_t{layout.Width} * layout.Height > MaxFuzzPixels) {
    return 0;
  }
  BmpImage image;
  const BmpStatus status = DecodeBmp(std::span<const uint8_t>(data, size), image);
  if (status == BmpStatus::Ok) {
    // A decoded picture is whole and within the stated ceiling.
    const bool whole = image.Width > 0 && image.Height > 0 &&
                       image.Pixels.size() == static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) &&
                       image.Pixels.size() * 4 <= 0x7FFFFFFF;
    if (!whole) std::abort();
    for (const uint32_t value : image.Pixels) {
      if ((value >> 24) != 0) std::abort();
    }
  } else if (!image.Pixels.empty() || image.Width != 0) {
    std::abort();  // a refusal leaves the picture untouched
  }
  return 0;
}
