// The POSIX side's text conversion: code page 932, the ANSI code page of a
// system that has none. Text goes out through the side's one encoder
// (Cp932Posix.cpp) and comes back in through iconv.

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/posix/Cp932Posix.h"

namespace {

constexpr char16_t ConverterMissingReport[] = u"文字コード変換を使えません (code page 932 conversion is not available)";

// What a byte sequence that is not code page 932 becomes: the code page's
// own default character, KATAKANA MIDDLE DOT.
constexpr char16_t InvalidSequenceCharacter = u'\u30FB';

// The converter is opened once and kept for the run.
iconv_t FromCp932() {
  static const iconv_t converter = [] {
    const iconv_t opened = iconv_open("UTF-16LE", "CP932");
    if (opened == reinterpret_cast<iconv_t>(-1)) FailRun(ConverterMissingReport, {}, errno);
    return opened;
  }();
  return converter;
}

// Runs `converter` over all of `input`, appending to `output`. On a sequence
// it cannot convert, calls `substitute`, which appends a replacement and
// says how many input bytes to skip.
template <typename Output, typename Substitute>
void Convert(iconv_t converter, const char* input, std::size_t inputBytes, Output& output, Substitute substitute) {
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
  if (!IsAscii(text) && Cp932EncoderError() != 0) FailRun(ConverterMissingReport, {}, Cp932EncoderError());
  return EncodeCp932(text);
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
