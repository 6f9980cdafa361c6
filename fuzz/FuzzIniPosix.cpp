// libFuzzer target for the POSIX settings reader (ReadProfileValue).
//
// Build and run by hand, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc fuzz/FuzzIniPosix.cpp
//   src/platform/posix/IniPosix.cpp src/platform/posix/Cp932Posix.cpp -o /tmp/fuzzini mkdir -p /tmp/fuzzini-corpus
//   /tmp/fuzzini /tmp/fuzzini-corpus -max_total_time=60
// To replay one input (for example a crash file): /tmp/fuzzini CRASH-FILE
//
// Input layout:
//   byte 0       key length (taken modulo 32, and never past the input's end)
//   byte 1       options: bits 0-2 pick the default, bit 6 puts the UTF-16LE
//                byte-order mark in front of the file, bit 7 also uses the
//                key as the section name
//   next bytes   the key
//   the rest     the file's bytes
//
// Checks, besides the sanitizers: the result never exceeds 1023 bytes, the
// same input always gives the same result, and the result is either the
// default (trimmed and cut) or bytes that appear in the file itself (for a
// file without the byte-order mark, which is read without conversion).

#include "platform/posix/IniPosix.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

std::string_view PickDefault(unsigned selector) {
  static const std::string LongDefault = std::string(1022, 'd') + "\x82\xa0  ";
  switch (selector & 7U) {
    case 0: return "14";
    case 1: return " ";
    case 2: return "x  ";
    case 3: return "'q'";
    case 4: return "";
    case 5: return std::string_view("a\0b", 3);
    case 6: return LongDefault;
    default: return "<BR>";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const unsigned options = data[1];
  const std::size_t keyLength = static_cast<std::size_t>(data[0] % 32U);
  const std::string_view key = input.substr(2, keyLength);
  const std::string_view rest = input.substr(2 + key.size());
  std::string file;
  if ((options & 0x40U) != 0) {
    file = "\xff\xfe";
  }
  file.append(rest);
  const std::string_view section = (options & 0x80U) != 0 ? key : std::string_view("Settings");
  const std::string_view dflt = PickDefault(options);

  const std::string got = ReadProfileValue(file, section, key, dflt);
  Check(got.size() <= ProfileValueMaxBytes);
  Check(got == ReadProfileValue(file, section, key, dflt));

  const std::string fallback = ProfileDefault(dflt);
  Check(fallback.size() <= ProfileValueMaxBytes);
  const bool isBom = file.size() >= 2 && file[0] == '\xff' && file[1] == '\xfe';
  if (!isBom && got != fallback) {
    Check(std::string_view(file).find(got) != std::string_view::npos);
  }
  return 0;
}
