// The WebAssembly side's code page 932 encoder, in place of the POSIX
// side's Cp932Posix.cpp (whose header it implements, for IniPosix.cpp and
// TextWasm.cpp): the same loop over the text, the forms from the tables of
// Cp932Table.cpp rather than from iconv.

#include <cstddef>
#include <cstdint>

#include "platform/posix/Cp932Posix.h"
#include "platform/wasm/Cp932Table.h"

namespace {

constexpr char UnmappableByte = '?';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool IsAscii(std::u16string_view text) {
  char16_t highBits = 0;
  for (const char16_t unit : text) highBits |= unit & 0xFF80;
  return highBits == 0;
}

std::string EncodeCp932(std::u16string_view text) {
  std::string bytes;
  if (IsAscii(text)) {
    bytes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
    return bytes;
  }
  bytes.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;  // one character in two units, outside the code page
      bytes += UnmappableByte;
      continue;
    }
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      bytes += UnmappableByte;
      continue;
    }
    const uint16_t form = Cp932FormOf(unit);
    if (form >= 0x100) bytes += static_cast<char>(form >> 8U);
    bytes += static_cast<char>(form & 0xFFU);
  }
  return bytes;
}

// The tables are always there.
int Cp932EncoderError() { return 0; }
