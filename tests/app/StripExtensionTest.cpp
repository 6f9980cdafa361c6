#include "app/StripExtension.h"

#include <gtest/gtest.h>

namespace {

struct StripCase {
  std::u16string Argument;
  std::u16string PagePath;
};

// The POSIX rule: the file name is what follows the last "/". The Windows
// rule ("\", "/" and a drive's "C:") is checked under Wine.
TEST(StripExtension, OnlyTheLastDotOfTheFileNameStartsTheExtension) {
  const StripCase cases[] = {
      {u"/pics/cat.bmp", u"/pics/cat.html"},
      {u"/pics/CAT.BMP", u"/pics/CAT.html"},
      {u"/pics/cat.old.bmp", u"/pics/cat.old.html"},
      {u"cat.bmp", u"cat.html"},
      {u"/pics/my.dir/picture", u"/pics/my.dir/picture.html"},  // not /pics/my.html
      {u"picture", u"picture.html"},                            // not .html
      {u"./picture", u"./picture.html"},
      {u"../my.pics/cat", u"../my.pics/cat.html"},
      {u"/pics/.bmp", u"/pics/.html"},
      {u"a.", u"a.html"},
      {u"", u".html"},
      {u"/home/ユーザー/ねこ.bitmap", u"/home/ユーザー/ねこ.html"},
      // On Linux a backslash is a character of the name like any other.
      {u"C:\\pics\\cat.bmp", u"C:\\pics\\cat.html"},
      {u"my.pics\\cat", u"my.html"},
  };
  for (const StripCase& c : cases) {
    EXPECT_EQ(StripExtension(c.Argument) + u".html", c.PagePath);
  }
}

TEST(StripExtension, ComparesWholeCharactersNotBytes) {
  // The full-width full stop U+FF0E is not a ".", and neither is U+2E2E,
  // whose low byte is 0x2E; nor is U+012F a "/" although its low byte is.
  EXPECT_EQ(StripExtension(u"ab\uFF0Ecd"), u"ab\uFF0Ecd");
  EXPECT_EQ(StripExtension(u"\u2E2E.x"), u"\u2E2E");
  EXPECT_EQ(StripExtension(u"a.b\u012Fc"), u"a");
}

}  // namespace
