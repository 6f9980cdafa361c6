#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/posix/IniPosix.h"

namespace {

TEST(Cp932, WideTextToTheCodePage) {
  struct Case {
    std::u16string Text;
    std::string Bytes;
  };
  const Case cases[] = {
      {u"", ""},
      {u"<TD>&nbsp</TD>", "<TD>&nbsp</TD>"},
      {u"\u3000", "\x81\x40"},  // the full-width space of the page
      {u"ファイル", "\x83\x74\x83\x40\x83\x43\x83\x8B"},
      {u"ｱ", "\xB1"},            // half-width katakana, one byte
      {u"C:\\x", "C:\\x"},       // 0x5C stays the backslash
      {u"é", "?"},               // not in the code page
      {u"a\U0001F600b", "a?b"},  // one character outside the BMP, one "?"
      {u"\xD800", "?"},          // a lone surrogate
      {u"x\u2764\u3000", "x?\x81\x40"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToAnsi(c.Text), c.Bytes);
}

TEST(Cp932, ASettingsFileInUtf16GivesTheBytesOfThePage) {
  // The settings reader and the page share one encoder: a value read from a
  // UTF-16 settings file has the bytes ToAnsi gives the same text.
  const std::u16string value = u"x\u3000ファイルé\U0001F600ｱ\xD800y\u2764";
  const std::u16string file = u"[S]\r\nK=" + value + u"\r\n";
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : file) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  EXPECT_EQ(ReadProfileValue(bytes, "S", "K", ""), ToAnsi(value));
  EXPECT_EQ(ToAnsi(value), "x\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8B??\xB1?y?");
}

TEST(Cp932, CodePageToWideText) {
  struct Case {
    std::string Bytes;
    std::u16string Text;
  };
  const Case cases[] = {
      {"", u""},
      {"#FFFFFF", u"#FFFFFF"},
      {"\x81\x40", u"\u3000"},
      {"\x94\x92", u"白"},
      {"\x83\x5C", u"ソ"},  // a trail byte 0x5C is not a backslash
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\x81", u"\u30FB"},  // a lead byte cut off at the end
      {"\x82\xa0" + std::string(1020, ' '), u"あ" + std::u16string(1020, u' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(FromAnsi(c.Bytes), c.Text);
}

TEST(Cp932, EveryByteSequenceConvertsWithoutLoss) {
  // Any bytes come back as some text and never stop the conversion early:
  // each byte gives at least one character or belongs to a pair.
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::u16string text = FromAnsi(all + all);
  EXPECT_GE(text.size(), 256u);
}

}  // namespace
