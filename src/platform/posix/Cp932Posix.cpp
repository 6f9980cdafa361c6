// Code page 932 through iconv: the ANSI code page of a system that has none.

#include <errno.h>
#include <iconv.h>

#include <cstring>

#include "core/FailRun.h"
#include "platform/Platform.h"

namespace {

// What a character the code page cannot hold becomes, and what a byte
// sequence that is not code page 932 becomes (the code page's own default
// character, KATAKANA MIDDLE DOT).
constexpr char UnmappableByte = '?';
constexpr char16_t InvalidSequenceCharacter = u'\u30FB';

iconv_t OpenConverter(const char* to, const char* from) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    FailRun(u"文字コード変換を使えません (code page 932 conversion is not available)", {}, errno);
  }
  return converter;
}

// The converters are opened once and kept for the run: the page converts
// one text per clue.
iconv_t ToCp932() {
  static const iconv_t converter = OpenConverter("CP932", "UTF-16LE");
  return converter;
}

iconv_t FromCp932() {
  static const iconv_t converter = OpenConverter("UTF-16LE", "CP932");
  return converter;
}

// Every unit is looked at, with no early exit, so that the loop runs on
// whole vectors: the clues of a large picture are millions of digits.
bool IsAscii(std::u16string_view text) {
  char16_t highBits = 0;
  for (const char16_t unit : text) highBits |= unit & 0xFF80;
  return highBits == 0;
}

// Runs `converter` over all of `input`, appending to `output`. On a sequence
// it cannot convert, calls `substitute`, which appends a replacement and
// says how many input bytes to skip.
template <typename Output, typename Substitute>
void Convert(iconv_t converter, const char* input, std::size_t inputBytes, Output& output,
             Substitute substitute) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  char chunk[4096];
  char* in = const_cast<char*>(input);
  std::size_t inLeft = inputBytes;
  while (inLeft > 0) {
    char* out = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    output.append(reinterpret_cast<const typename Output::value_type*>(chunk),
                  static_cast<std::size_t>(out - chunk) / sizeof(typename Output::value_type));
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    const std::size_t skip = substitute(in, inLeft, output);
    in += skip;
    inLeft -= skip;
  }
}

}  // namespace

std::string ToAnsi(std::u16string_view text) {
  std::string bytes;
  if (IsAscii(text)) {
    // Code page 932 is ASCII below 0x80 (0x5C is the backslash, 0x7E the tilde).
    bytes.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i]);
    return bytes;
  }
  std::string input(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    input[2 * i] = static_cast<char>(text[i] & 0xFF);
    input[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  bytes.reserve(text.size() * 2);
  Convert(ToCp932(), input.data(), input.size(), bytes,
          [](const char* in, std::size_t left, std::string& out) -> std::size_t {
            out += UnmappableByte;
            // A surrogate pair is one character: skip both halves.
            if (left >= 4) {
              const auto high = static_cast<uint8_t>(in[1]);
              const auto nextHigh = static_cast<uint8_t>(in[3]);
              if (high >= 0xD8 && high <= 0xDB && nextHigh >= 0xDC && nextHigh <= 0xDF) return 4;
            }
            return left >= 2 ? 2 : left;
          });
  return bytes;
}

std::u16string FromAnsi(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  bool ascii = true;
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    for (const char byte : bytes) text += static_cast<char16_t>(byte);
    return text;
  }
  // iconv writes UTF-16LE into a byte chunk; collect it as bytes, then join.
  std::string utf16;
  Convert(FromCp932(), bytes.data(), bytes.size(), utf16,
          [](const char*, std::size_t, std::string& out) -> std::size_t {
            out += static_cast<char>(InvalidSequenceCharacter & 0xFF);
            out += static_cast<char>(InvalidSequenceCharacter >> 8);
            return 1;
          });
  text.reserve(utf16.size() / 2);
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<uint8_t>(utf16[i]) | (static_cast<uint8_t>(utf16[i + 1]) << 8));
  }
  return text;
}
