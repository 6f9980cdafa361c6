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
//
// The stream is read a piece at a time, as stored rows are: a stream may be
// far longer than its picture needs (a 1 × 1 picture padded to gigabytes
// with moves that go nowhere), and the memory a picture takes must follow
// the picture, not the file.

#include <algorithm>
#include <cstring>
#include <vector>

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

// The stream, read through the pixel source a piece at a time into a buffer
// of its own. The decoder asks for the bytes of one step at a time (at most
// 2 + 255 + 1), which the buffer always has room for.
class RleInput {
 public:
  RleInput(const BmpPixelSource& source, size_t length) : Source(source), Length(length) {}

  // Makes the next `count` bytes readable at Next(), or as many as the
  // stream has left; returns how many are readable, at most `count`.
  size_t Ensure(size_t count) {
    if (End - Begin >= count) return count;
    Refill(count);
    return std::min(count, End - Begin);
  }

  // The readable bytes, from the next one on.
  const uint8_t* Next() const { return Buffer.data() + Begin; }

  // Moves past `count` readable bytes.
  void Skip(size_t count) { Begin += std::min(count, End - Begin); }

 private:
  static constexpr size_t PieceBytes = size_t{64} << 10;

  void Refill(size_t count) {
    if (Buffer.empty()) Buffer.resize(PieceBytes);
    // What is left of the last piece moves to the front, the next piece
    // goes behind it.
    std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
    End -= Begin;
    Begin = 0;
    while (End < count && Fetched < Length) {
      const size_t wanted = std::min(Buffer.size() - End, Length - Fetched);
      const std::span<const uint8_t> piece = Source(Fetched, wanted);
      const size_t got = std::min(piece.size(), wanted);
      if (got > 0) std::memcpy(Buffer.data() + End, piece.data(), got);  // an empty piece may have no address
      End += got;
      Fetched += got;
      if (got < wanted) Length = Fetched;  // the data ends before the stream said
    }
  }

  const BmpPixelSource& Source;
  size_t Length;       // bytes in the stream
  size_t Fetched = 0;  // bytes of it read into the buffer so far
  std::vector<uint8_t> Buffer;
  size_t Begin = 0;  // the readable bytes are Buffer[Begin, End)
  size_t End = 0;
};

}  // namespace

void DecodeRle(const BmpPixelSource& source, size_t streamBytes, const BmpLayout& layout,
               const std::array<uint32_t, 256>& palette, BmpTarget target) {
  RleCanvas canvas(layout, palette, target);
  RleInput input(source, streamBytes);
  const bool fourBit = layout.Kind == PixelKind::Rle4;
  uint32_t x = 0;  // never more than canvas.Width
  uint32_t line = 0;

  while (input.Ensure(2) == 2) {
    const uint32_t first = input.Next()[0];
    const uint32_t second = input.Next()[1];
    input.Skip(2);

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
        if (input.Ensure(2) < 2) return;
        const uint32_t dx = input.Next()[0];
        const uint32_t dy = input.Next()[1];
        input.Skip(2);
        x = std::min(x + dx, canvas.Width);
        line += dy;
        if (line >= canvas.Height) return;
        break;
      }
      default: {  // literal pixels
        const uint32_t count = second;
        const size_t bytes = fourBit ? (count + 1) / 2 : count;
        if (input.Ensure(bytes) < bytes) return;
        const uint8_t* literal = input.Next();
        const uint32_t shown = std::min(count, canvas.Width - x);
        for (uint32_t k = 0; k < shown; ++k) {
          const uint32_t index = fourBit ? ((k & 1u) == 0 ? literal[k / 2] >> 4 : literal[k / 2] & 15u) : literal[k];
          canvas.PutPixel(x + k, line, index);
        }
        x += shown;
        // The pad byte is skipped where the stream has it.
        const size_t padded = (bytes + 1) & ~size_t{1};
        input.Skip(input.Ensure(padded));
        break;
      }
    }
  }
}

}  // namespace bmp
