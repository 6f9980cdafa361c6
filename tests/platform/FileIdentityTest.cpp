// The POSIX side's file identity: one for every name of a file, links and
// "." folders followed; none for a file that is not there.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  EXPECT_TRUE(FindFileIdentity(WideFromUtf8(path), identity)) << path;
  return identity;
}

TEST(FileIdentityTest, EveryNameOfAFileHasItsIdentity) {
  const TempDir folder;
  WriteFileBytes(folder / "cat.bmp", "x");
  WriteFileBytes(folder / "other.bmp", "x");
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_symlink("cat.bmp", folder / "link.bmp");
  const FileIdentity cat = IdentityOf(folder / "cat.bmp");
  EXPECT_EQ(IdentityOf(folder / "link.bmp"), cat);
  EXPECT_EQ(IdentityOf(folder / "./sub/../cat.bmp"), cat);
  EXPECT_FALSE(IdentityOf(folder / "other.bmp") == cat);
  // A folder, named as FOLDER/.
  EXPECT_EQ(IdentityOf(folder / "sub/."), IdentityOf(folder / "sub"));
  FileIdentity missing;
  EXPECT_FALSE(FindFileIdentity(WideFromUtf8(folder / "missing.bmp"), missing));
  EXPECT_FALSE(FindFileIdentity(u"", missing));
  EXPECT_TRUE(IsSameFile(WideFromUtf8(folder / "link.bmp"), WideFromUtf8(folder / "cat.bmp")));
}

}  // namespace
