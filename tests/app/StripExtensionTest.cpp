#include "app/StripExtension.h"

#include <gtest/gtest.h>

namespace {

struct StripCase {
  std::u16string Argument;
  std::u16string PagePath;
};

TEST(StripExtension, PagePathReplacesEverythingAfterTheLastDot) {
  const StripCase cases[] = {
      {u"C:\\pics\\cat.bmp", u"C:\\pics\\cat.html"},
      {u"C:\\pics\\CAT.BMP", u"C:\\pics\\CAT.html"},
      {u"C:\\pics\\cat.old.bmp", u"C:\\pics\\cat.old.html"},
      {u"C:\\my.pics\\cat", u"C:\\my.html"},  // the dot of a directory name
      {u"C:\\pics\\cat", u".html"},
      {u".bmp", u".html"},
      {u"", u".html"},
      {u"/home/ユーザー/ねこ.bitmap", u"/home/ユーザー/ねこ.html"},
      {u"a.", u"a.html"},
  };
  for (const StripCase& c : cases) {
    EXPECT_EQ(StripExtension(c.Argument) + u".html", c.PagePath);
  }
}

TEST(StripExtension, ComparesWholeCharactersNotBytes) {
  // The full-width full stop U+FF0E is not a ".", and neither is U+2E2E,
  // whose low byte is 0x2E.
  EXPECT_EQ(StripExtension(u"ab\uFF0Ecd"), u"");
  EXPECT_EQ(StripExtension(u"\u2E2E.x"), u"\u2E2E");
}

}  // namespace
