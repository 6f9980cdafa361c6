// RLE8 and RLE4 streams.
//
// A stream is pairs of bytes: (n > 0, c) writes n pixels of c (RLE4: the two
// nibbles of c in turn, high first); (0, 0) ends the line; (0, 1) ends the
// picture; (0, 2, dx, dy) moves right dx and dy lines on; (0, n >= 3) is
// followed by n literal pixels, padded to a 16-bit boundary.
//
// Like the Windows loader, the decoder never leaves the picture: runs and
// literal strings are cut at the end of the line, a move right stops at the
// end of the line, and a move or line end past the last line, a literal
// string longer than the bytes left, or the end of the input ends the
// stream. Pixels the stream never writes keep palette entry 0, which the
// caller has put there. Every pass of the loop reads at least two bytes, so
// the work is bounded by the input's length.

#include <algorithm>

#include "image/bmp/BmpLayout.h"

namespace bmp {
namespace {

// The only place the RLE decoder writes: (x, line) in stream order, line 0
// the first line the stream describes (the bottom line unless top-down).
class RleCanvas {
public:
  RleCanvas(const BmpLayout& layout, const std::array<uint32_t, 256>& palette, BmpTarget target)
      : Width(static_cast<uint32_t>(layout.Width)),
        Height(static_cast<uint32_t>(layout.Height)),
        TopDown(layout.TopDown),
        Palette(palette),
        Target(target) {}

  void PutPixel(uint32_t x, uint32_t line, uint32_t index) {
    if (x >= Width || line >= Height) return;
    const std::ptrdiff_t row = TopDown ? line : Height - 1 - line;
    Target.Top[row * Target.RowStep + x] = Palette[index & 0xFFu];
  }

  const uint32_t Width;
  const uint32_t Height;

private:
  const bool TopDown;
  const std::array<uint32_t, 256>& Palette;
  BmpTarget Target;
};

}  // namespace

void DecodeRle(std::span<const uint8_t> stream, const BmpLayout& layout,
               const std::array<uint32_t, 256>& palette, BmpTarget target) {
  RleCanvas canvas(layout, palette, target);
  const bool fourBit = layout.Kind == PixelKind::Rle4;
  const size_t size = stream.size();
  size_t i = 0;
  uint32_t x = 0;  // never more than canvas.Width
  uint32_t line = 0;

  while (size - i >= 2) {
    const uint32_t first = stream[i];
    const uint32_t second = stream[i + 1];
    i += 2;

    if (first != 0) {
      // A run: cut at the end of the line.
      const uint32_t count = std::min(first, canvas.Width - x);
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t index = fourBit ? ((k & 1u) == 0 ? second >> 4 : second & 15u) : second;
        canvas.PutPixel(x + k, line, index);
      }
      x += count;
      continue;
    }

    switch (second) {
      case 0:  // end of line
        x = 0;
        ++line;
        if (line >= canvas.Height) return;
        break;
      case 1:  // end of picture
        return;
      case 2: {  // move
        if (size - i < 2) return;
        const uint32_t dx = stream[i];
        const uint32_t dy = stream[i + 1];
        i += 2;
        x = std::min(x + dx, canvas.Width);
        line += dy;
        if (line >= canvas.Height) return;
        break;
      }
      default: {  // literal pixels
        const uint32_t count = second;
        const size_t bytes = fourBit ? (count + 1) / 2 : count;
        if (bytes > size - i) return;
        const uint32_t shown = std::min(count, canvas.Width - x);
        for (uint32_t k = 0; k < shown; ++k) {
          const uint32_t index = fourBit ? ((k & 1u) == 0 ? stream[i + k / 2] >> 4
                                                           : stream[i + k / 2] & 15u)
                                         : stream[i + k];
          canvas.PutPixel(x + k, line, index);
        }
        x += shown;
        const size_t padded = (bytes + 1) & ~size_t{1};
        i += std::min(padded, size - i);
        break;
      }
    }
  }
}

}  // namespace bmp
