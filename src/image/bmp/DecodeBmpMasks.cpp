// Bit-field pixels (16 and 32 bits per pixel).
//
// Each channel is the lowest run of set bits in its mask: a field of n bits
// at some shift. It becomes an 8-bit channel as the blit into a 32-bit
// surface makes it: n >= 8 keeps the top 8 bits of the field; n < 8 puts
// the field at the top of a byte, b = v << (8 - n), and ORs in one shifted
// copy, b | (b >> n). A mask of 0 gives a channel that is always 0.
//
// 16-bit pictures keep their own masks (a 6-bit green stays 6 bits).

#include <bit>

#include "image/bmp/BmpLayout.h"
#include "image/bmp/ByteReader.h"

namespace bmp {

MaskChannel MakeMaskChannel(uint32_t mask) {
  MaskChannel channel;
  if (mask == 0) return channel;  // IndexMask 0, Widen[0] = 0
  const uint32_t shift = static_cast<uint32_t>(std::countr_zero(mask));
  // Bits above the lowest run of ones (a mask with a gap) are not part of
  // the field.
  const uint32_t bits = static_cast<uint32_t>(std::countr_one(mask >> shift));
  if (bits >= 8) {
    channel.Shift = shift + bits - 8;
    channel.IndexMask = 0xFFu;
    for (uint32_t v = 0; v < 256; ++v) channel.Widen[v] = static_cast<uint8_t>(v);
  } else {
    channel.Shift = shift;
    channel.IndexMask = (1u << bits) - 1u;
    for (uint32_t v = 0; v <= channel.IndexMask; ++v) {
      const uint32_t top = v << (8 - bits);
      channel.Widen[v] = static_cast<uint8_t>(top | (top >> bits));
    }
  }
  return channel;
}

namespace {

inline uint32_t Compose(uint32_t pixel, const std::array<MaskChannel, 3>& channels) {
  const MaskChannel& red = channels[0];
  const MaskChannel& green = channels[1];
  const MaskChannel& blue = channels[2];
  return (uint32_t{red.Widen[(pixel >> red.Shift) & red.IndexMask]} << 16) |
         (uint32_t{green.Widen[(pixel >> green.Shift) & green.IndexMask]} << 8) |
         uint32_t{blue.Widen[(pixel >> blue.Shift) & blue.IndexMask]};
}

}  // namespace

void DecodeMaskRow16(const uint8_t* row, uint32_t* out, int32_t width, const std::array<MaskChannel, 3>& channels) {
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t pixel = uint32_t{row[0]} | (uint32_t{row[1]} << 8);
    out[x] = Compose(pixel, channels);
    row += 2;
  }
}

void DecodeMaskRow32(const uint8_t* row, uint32_t* out, int32_t width, const std::array<MaskChannel, 3>& channels) {
  for (int32_t x = 0; x < width; ++x) {
    out[x] = Compose(LoadU32Le(row), channels);
    row += 4;
  }
}

}  // namespace bmp
