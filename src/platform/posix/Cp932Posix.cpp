// Code page 932 from UTF-16, one table look-up a character.
//
// The table holds the form of every character of the Basic Multilingual
// Plane that has been asked for, and asks the C library (iconv) for each one
// only once, the first time it appears. Converting whole texts with iconv
// would be simpler, but glibc does a lot of work again at each character it
// cannot convert, so a text full of them (a hostile settings file) would
// take very long; with the table every character costs the same, and a run
// that converts a few characters asks for only those.

#include "platform/posix/Cp932Posix.h"

#include <errno.h>
#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// A form not yet asked for. No character above 0x7F has the form 0.
constexpr std::uint16_t UnknownForm = 0;
constexpr char UnmappableByte = '?';

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The forms: below 0x100 one byte, otherwise lead byte * 256 + trail byte.
// It lives for the run in static storage (it is 128 KiB, too much for a
// thread's stack).
struct Cp932Table {
  iconv_t Converter = reinterpret_cast<iconv_t>(-1);
  int OpenError = 0;
  std::array<std::uint16_t, 0x10000> Forms{};

  Cp932Table() {
    Converter = iconv_open("CP932", "UTF-16LE");
    if (Converter == reinterpret_cast<iconv_t>(-1)) OpenError = errno != 0 ? errno : EINVAL;
  }
};

Cp932Table& GetTable() {
  static Cp932Table table;
  return table;
}

// Asks the C library for the form of one character of the plane, not a
// surrogate.
std::uint16_t AskForm(iconv_t converter, char16_t unit) {
  char in[2] = {static_cast<char>(unit & 0xFFU), static_cast<char>(unit >> 8U)};
  char out[4] = {};
  char* inPtr = in;
  std::size_t inLeft = sizeof in;
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
    return UnmappableByte;  // no CP932 form
  }
  const auto b0 = static_cast<unsigned char>(out[0]);
  const auto b1 = static_cast<unsigned char>(out[1]);
  switch (sizeof out - outLeft) {
    case 1: return b0;
    case 2: return static_cast<std::uint16_t>((b0 << 8U) | b1);
    default: return UnmappableByte;
  }
}

std::uint16_t FormOf(Cp932Table& table, char16_t unit) {
  if (unit < 0x80) return unit;
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return UnmappableByte;
  std::uint16_t& form = table.Forms[unit];
  if (form == UnknownForm) form = table.OpenError != 0 ? UnmappableByte : AskForm(table.Converter, unit);
  return form;
}

}  // namespace

bool IsAscii(std::u16string_view text) {
  // Every unit is looked at, with no early exit, so that the loop runs on
  // whole vectors: the clues of a large picture are millions of digits.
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
  Cp932Table& table = GetTable();
  bytes.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;  // one character in two units
      bytes += UnmappableByte;
      continue;
    }
    const std::uint16_t form = FormOf(table, unit);
    if (form >= 0x100) bytes += static_cast<char>(form >> 8U);
    bytes += static_cast<char>(form & 0xFFU);
  }
  return bytes;
}

int Cp932EncoderError() { return GetTable().OpenError; }
