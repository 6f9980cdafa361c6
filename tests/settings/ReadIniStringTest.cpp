#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Utf.h"
#include "settings/PageSettings.h"
#include "support/TempDir.h"

namespace {

class ReadIniStringTest : public testing::Test {
 protected:
  std::u16string Read(const std::u16string& key, const std::u16string& defaultValue) {
    return ReadIniString(u"Settings", key, defaultValue, WideFromUtf8(Folder / "velmora.ini"));
  }
  void WriteSettings(const std::string& bytes) { WriteFileBytes(Folder / "velmora.ini", bytes); }
  TempDir Folder;
};

TEST_F(ReadIniStringTest, MissingFileGivesTheDefaultLessTrailingBlanks) {
  EXPECT_EQ(Read(u"SplitRowChar", u" "), u"");
  EXPECT_EQ(Read(u"SplitColChar", u"<BR>"), u"<BR>");
  EXPECT_EQ(Read(u"CellSize", u" 14  "), u" 14");
}

TEST_F(ReadIniStringTest, ValuesComeBackFromTheCodePage) {
  WriteSettings("[Settings]\r\nSplitRowChar=\x81\x41\r\nFillColor=\x8d\x95\r\nCellSize=20\r\n");
  EXPECT_EQ(Read(u"SplitRowChar", u" "), u"、");
  EXPECT_EQ(Read(u"FillColor", u"#000000"), u"黒");
  EXPECT_EQ(Read(u"CellSize", u"14"), u"20");
  EXPECT_EQ(Read(u"EmptyColor", u"#FFFFFF"), u"#FFFFFF");
}

TEST_F(ReadIniStringTest, LongValuesAreCutTo1023Bytes) {
  WriteSettings("[Settings]\r\nBorderStyle=" + std::string(2000, 'b') + "\r\n");
  EXPECT_EQ(Read(u"BorderStyle", u"border=1"), std::u16string(1023, u'b'));
  // A cut never splits a double-byte character: 1022 bytes, 511 characters.
  std::string pairs;
  for (int i = 0; i < 600; ++i) pairs += "\x82\xa0";
  WriteSettings("[Settings]\r\nBorderStyle=" + pairs + "\r\n");
  EXPECT_EQ(Read(u"BorderStyle", u"border=1"), std::u16string(511, u'あ'));
}

TEST_F(ReadIniStringTest, AProgramDirectoryWithJapaneseInItsName) {
  const std::string folder = Folder / "設定";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteFileBytes(folder + "/velmora.ini", "[Settings]\nCellSize=30\n");
  EXPECT_EQ(ReadIniString(u"Settings", u"CellSize", u"14", WideFromUtf8(folder + "/velmora.ini")), u"30");
}

}  // namespace
