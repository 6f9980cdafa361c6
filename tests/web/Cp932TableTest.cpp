// The WebAssembly side's code page 932 tables (src/platform/wasm/
// Cp932Table.cpp, built natively here) against the POSIX side's own
// conversions on the C library's iconv: every character of the Basic
// Multilingual Plane written, every byte and byte pair read, so that the
// browser's pages and settings are the native program's byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "platform/posix/Cp932Posix.h"
#include "platform/wasm/Cp932Table.h"

namespace {

std::string FormBytes(uint16_t form) {
  if (form < 0x100) return std::string(1, static_cast<char>(form));
  return std::string{static_cast<char>(form >> 8), static_cast<char>(form & 0xFF)};
}

TEST(Cp932TableTest, WritesEveryCharacterAsThePosixSideDoes) {
  ASSERT_EQ(Cp932EncoderError(), 0) << "the C library has no code page 932 converter";
  int differences = 0;
  int written = 0;
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;  // lone surrogates: "?" on both sides, by the loop
    const std::u16string text(1, static_cast<char16_t>(unit));
    const std::string native = EncodeCp932(text);
    const std::string table = FormBytes(Cp932FormOf(static_cast<char16_t>(unit)));
    if (native != "?" || unit == u'?') ++written;
    if (native != table && ++differences <= 10) {
      ADD_FAILURE() << "U+" << std::hex << unit << ": native " << testing::PrintToString(native) << ", table "
                    << testing::PrintToString(table);
    }
  }
  EXPECT_EQ(differences, 0);
  // ASCII and the 9,278 characters of the code page above it.
  EXPECT_EQ(written, 0x7F + 9278);
}

// Every byte alone, every pair, and every pair with an ASCII byte, a lead
// byte and a katakana byte after it and before it: what a byte that starts
// no character does to the next one is the same on both sides.
TEST(Cp932TableTest, ReadsEveryByteAndPairAsThePosixSideDoes) {
  int differences = 0;
  const auto compare = [&](const std::string& bytes) {
    const std::u16string native = FromAnsi(bytes);
    const std::u16string table = ReadCp932(bytes);
    if (native != table && ++differences <= 10) {
      ADD_FAILURE() << "bytes " << testing::PrintToString(bytes) << " read differently";
    }
  };
  for (int first = 0; first <= 0xFF; ++first) {
    compare(std::string(1, static_cast<char>(first)));
    for (int second = 0; second <= 0xFF; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      compare(pair);
      if (first >= 0x80) {
        for (const char around : {'A', '\x81', '\xB1'}) {
          compare(pair + around);
          compare(around + pair);
        }
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(Cp932TableTest, ReadsTextWrittenByEitherSideBack) {
  const std::u16string text = u"お絵かきロジック ｶﾀｶﾅ ①Ⅹ㈱ 髙 ～ ― ¥";
  EXPECT_EQ(ReadCp932(EncodeCp932(text)), FromAnsi(EncodeCp932(text)));
  EXPECT_EQ(ReadCp932(EncodeCp932(text)), text.substr(0, text.size() - 1) + u"\\");
}

}  // namespace
