// How velmora-check shows text from outside in its messages: escaped so
// that each message is one line and every byte can be told from what it
// shows; cut only between characters.

#include "check/MessageText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageTextTest, QuotedTextEscapesWhatWouldNotShowAsItself) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain text, 1 2 3", "\"plain text, 1 2 3\""},
      {"a\\b \"c\"", "\"a\\\\b \\\"c\\\"\""},
      {"line\nfeed\rreturn\ttab", "\"line\\nfeed\\rreturn\\ttab\""},
      {"\x1b[31mred\x07", "\"\\x1b[31mred\\x07\""},
      {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
      {"del\x7f", "\"del\\x7f\""},
      // UTF-8 shows as itself: Japanese, an accent, an emoji.
      {"\xE7\x8C\xAB caf\xC3\xA9 \xF0\x9F\x90\x88", "\"\xE7\x8C\xAB caf\xC3\xA9 \xF0\x9F\x90\x88\""},
      // Bytes that are not UTF-8: a stray continuation byte, a lead byte cut
      // short, an overlong "/", a surrogate, beyond U+10FFFF, 0xFF.
      {"\x80", "\"\\x80\""},
      {"\xE7\x8C", "\"\\xe7\\x8c\""},
      {"\xC0\xAF", "\"\\xc0\\xaf\""},
      {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},
      {"\xF4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
      {"\xFF", "\"\\xff\""},
      // Characters a terminal acts on without showing: a C1 control (CSI),
      // the line separator, a right-to-left override, a byte order mark.
      {"\xC2\x9B"
       "2J",
       "\"\\xc2\\x9b2J\""},
      {"a\xE2\x80\xA8"
       "b",
       "\"a\\xe2\\x80\\xa8b\""},
      {"\xE2\x80\xAE"
       "txt.exe",
       "\"\\xe2\\x80\\xaetxt.exe\""},
      {"\xEF\xBB\xBF"
       "width",
       "\"\\xef\\xbb\\xbfwidth\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(QuotedText(text), quoted) << text;
}

TEST(MessageTextTest, AQuoteIsCutBetweenCharacters) {
  struct Case {
    std::string Text;
    std::size_t MaxBytes;
    std::string Quoted;
  };
  const Case cases[] = {
      {"abcdef", 6, "\"abcdef\""},
      {"abcdef", 4, "\"abcd\"..."},
      {"abcdef", 0, "\"\"..."},
      // A two-byte and a three-byte character across the limit: left out
      // whole.
      {"abc\xC3\xA9", 4, "\"abc\"..."},
      {"abc\xC3\xA9", 5, "\"abc\xC3\xA9\""},
      {"ab\xE7\x8C\xAB", 3, "\"ab\"..."},
      {"ab\xE7\x8C\xAB", 4, "\"ab\"..."},
      {"ab\xE7\x8C\xAB"
       "d",
       5, "\"ab\xE7\x8C\xAB\"..."},
      // An escape counts as the byte it stands for.
      {"\n\n\n\n", 2, "\"\\n\\n\"..."},
      {"a\xFF\xFF", 2, "\"a\\xff\"..."},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedText(c.Text, c.MaxBytes), c.Quoted) << c.Text << " " << c.MaxBytes;
}

TEST(MessageTextTest, ANameIsShownAsItIsWhenNothingInItNeedsAnEscape) {
  const std::pair<std::string, std::string> cases[] = {
      {"cat.bmp", "cat.bmp"},
      {"C:\\pictures\\new\\cat.bmp", "C:\\pictures\\new\\cat.bmp"},
      {"sub dir/\xE7\x8C\xAB.non", "sub dir/\xE7\x8C\xAB.non"},
      {"say \"hi\".bmp", "say \"hi\".bmp"},
      {"", "\"\""},
      {"\"quoted\".bmp", "\"\\\"quoted\\\".bmp\""},
      {"C:\\new\nline.bmp", "\"C:\\\\new\\nline.bmp\""},
      {"latin1-\xE9.bmp", "\"latin1-\\xe9.bmp\""},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ShownName(name), shown) << name;
}

TEST(MessageTextTest, TheSystemsWordsOnOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"No such file or directory", "No such file or directory"},
      {"Access is denied.\r\n (5)", "Access is denied. (5)"},
      {"\r\nfirst\r\n\r\nsecond\t \r\n", "first second"},
      {"", ""},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(OneLine(text), line) << text;
}

TEST(MessageTextTest, VelmorasReportsInEnglishAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xE3\x83\xA1\xE3\x83\xA2\xE3\x83\xAA\xE4\xB8\x8D\xE8\xB6\xB3 (out of memory)", "out of memory"},
      {"\xE6\x95\xB4\xE6\x95\xB0 (integer overflow): cat.bmp: No space left on device",
       "integer overflow: cat.bmp: No space left on device"},
      {"internal error: the solution found is not the picture",
       "internal error: the solution found is not the picture"},
      {"No space left on device (28)", "No space left on device (28)"},
      {"\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC (5)", "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC (5)"},
  };
  for (const auto& [report, english] : cases) EXPECT_EQ(EnglishWords(report), english) << report;
}

}  // namespace
