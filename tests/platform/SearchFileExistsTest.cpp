#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

class SearchFileExistsTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(Folder / "cat.bmp", "x");
    WriteFileBytes(Folder / "my cat.bmp", "x");
    WriteFileBytes(Folder / ".hidden.bmp", "x");
    WriteFileBytes(Folder / "ねこ.bmp", "x");
    WriteFileBytes(Folder / "[a].bmp", "x");
    ASSERT_EQ(mkdir((Folder / "folder.bmp").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((Folder / "pipe.bmp").c_str(), 0644), 0);
    ASSERT_EQ(symlink((Folder / "cat.bmp").c_str(), (Folder / "link.bmp").c_str()), 0);
    ASSERT_EQ(symlink((Folder / "folder.bmp").c_str(), (Folder / "dirlink.bmp").c_str()), 0);
    ASSERT_EQ(symlink((Folder / "gone.bmp").c_str(), (Folder / "dangling.bmp").c_str()), 0);
    WriteFileBytes(Folder / "readonly.bmp", "x");
    chmod((Folder / "readonly.bmp").c_str(), 0444);
  }
  bool Exists(const std::string& name) { return SearchFileExists(WideFromUtf8(Folder / name)); }
  TempDir Folder;
};

TEST_F(SearchFileExistsTest, OnlyPlainFilesCount) {
  EXPECT_TRUE(Exists("cat.bmp"));
  EXPECT_TRUE(Exists("my cat.bmp"));
  EXPECT_TRUE(Exists("ねこ.bmp"));
  EXPECT_TRUE(Exists("readonly.bmp"));
  EXPECT_TRUE(Exists("link.bmp"));
  EXPECT_TRUE(Exists("[a].bmp"));
  EXPECT_FALSE(Exists("missing.bmp"));
  EXPECT_FALSE(Exists(".hidden.bmp"));
  EXPECT_FALSE(Exists("folder.bmp"));
  EXPECT_FALSE(Exists("pipe.bmp"));
  EXPECT_FALSE(Exists("dirlink.bmp"));
  EXPECT_FALSE(Exists("dangling.bmp"));
  EXPECT_FALSE(Exists(""));  // the folder itself, with a trailing "/"
  EXPECT_FALSE(SearchFileExists(u""));
  EXPECT_FALSE(SearchFileExists(u"\"" + WideFromUtf8(Folder / "cat.bmp") + u"\""));
}

TEST_F(SearchFileExistsTest, WildcardsInTheLastComponent) {
  EXPECT_TRUE(Exists("?at.bmp"));
  EXPECT_TRUE(Exists("*.bmp"));
  EXPECT_TRUE(Exists("c*"));
  EXPECT_TRUE(Exists("my*cat.bmp"));
  EXPECT_FALSE(Exists("?cat.bmp"));
  EXPECT_FALSE(Exists("folder.*"));  // matches only a directory
  EXPECT_FALSE(Exists(".hid*"));     // matches only a hidden file
  EXPECT_FALSE(Exists("pipe*"));
  EXPECT_FALSE(Exists("[a]*x"));
  EXPECT_TRUE(Exists("[a]*"));                                              // brackets are plain characters
  EXPECT_FALSE(SearchFileExists(WideFromUtf8(Folder.Path + "*/cat.bmp")));  // not in directory names
}

TEST_F(SearchFileExistsTest, RelativePathsAreTakenFromTheCurrentDirectory) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(Folder.Path.c_str()), 0);
  const bool plain = SearchFileExists(u"cat.bmp");
  const bool wild = SearchFileExists(u"c?t.bmp");
  const bool hidden = SearchFileExists(u".hidden.bmp");
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_TRUE(plain);
  EXPECT_TRUE(wild);
  EXPECT_FALSE(hidden);
}

}  // namespace
