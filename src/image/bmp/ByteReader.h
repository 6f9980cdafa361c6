#pragma once
// Little-endian reads from a byte span, each one checked against the end of
// the span. Values are put together from single bytes, never by casting a
// pointer onto the file, so alignment and host byte order do not matter.

#include <cstddef>
#include <cstdint>
#include <span>

namespace bmp {

// Four bytes as a little-endian value, at a place the caller has checked;
// compilers make this one load.
inline uint32_t LoadU32Le(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : Bytes(bytes) {}

  // Moves to `offset` from the start; false (and no move) past the end.
  bool Seek(size_t offset) {
    if (offset > Bytes.size()) return false;
    Position = offset;
    return true;
  }

  bool Skip(size_t count) {
    if (count > Bytes.size() - Position) return false;
    Position += count;
    return true;
  }

  size_t Remaining() const { return Bytes.size() - Position; }

  bool ReadU8(uint8_t& value) {
    if (Remaining() < 1) return false;
    value = Bytes[Position];
    Position += 1;
    return true;
  }

  bool ReadU16Le(uint16_t& value) {
    if (Remaining() < 2) return false;
    value = static_cast<uint16_t>(Bytes[Position] | (Bytes[Position + 1] << 8));
    Position += 2;
    return true;
  }

  bool ReadU32Le(uint32_t& value) {
    if (Remaining() < 4) return false;
    value = LoadU32Le(Bytes.data() + Position);
    Position += 4;
    return true;
  }

  bool ReadI32Le(int32_t& value) {
    uint32_t raw = 0;
    if (!ReadU32Le(raw)) return false;
    value = static_cast<int32_t>(raw);  // two's complement, defined in C++20
    return true;
  }

 private:
  std::span<const uint8_t> Bytes;
  size_t Position = 0;
};

}  // namespace bmp
