// Which files of a batch must wait for which: those whose checks touch one
// file, however it is named, and at least one of them writes it.

#include "check/SharedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace {

using Waits = std::vector<std::vector<std::size_t>>;

// Every file each file waits for, through the files it waits for too.
Waits AllWaitedFor(const Waits& waits) {
  Waits all(waits.size());
  for (std::size_t file = 0; file < waits.size(); ++file) {
    std::vector<bool> earlier(file, false);
    for (const std::size_t direct : waits[file]) {
      EXPECT_LT(direct, file);
      earlier[direct] = true;
      for (const std::size_t further : all[direct]) earlier[further] = true;
    }
    for (std::size_t e = 0; e < file; ++e) {
      if (earlier[e]) all[file].push_back(e);
    }
  }
  return all;
}

class SharedFilesTest : public testing::Test {
 protected:
  SharedFilesTest() {
    for (const char* name : {"a.bmp", "b.bmp", "a.xml", "a.non"}) WriteFileBytes(Folder / name, "x");
    std::filesystem::create_directory(Folder / "sub");
    std::filesystem::create_symlink("a.bmp", Folder / "link.bmp");
  }
  Waits WaitsOf(std::vector<std::string> options, const std::vector<std::string>& names) {
    for (const std::string& name : names) options.push_back(Folder / name);
    CheckOptions parsed;
    std::string error;
    EXPECT_TRUE(ParseCheckOptions(options, parsed, error)) << error;
    return FilesToWaitFor(parsed);
  }

  TempDir Folder;
};

TEST_F(SharedFilesTest, FilesThatOnlyReadOneFileRunTogether) {
  EXPECT_EQ(AllWaitedFor(WaitsOf({}, {"a.bmp", "a.bmp", "link.bmp", "./a.bmp", "a.non", "a.xml"})), Waits(6));
}

TEST_F(SharedFilesTest, FilesThatWriteOneNonFileRunInTurn) {
  // a.bmp, ./a.bmp, sub/../a.bmp and a.xml all write a.non, A.BMP writes
  // A.non (a.non where letter case does not count), and a.non is read in
  // between; link.bmp reads a.bmp but writes link.non; b.bmp is apart.
  const Waits waits =
      WaitsOf({"--non"}, {"a.bmp", "b.bmp", "./a.bmp", "a.non", "sub/../a.bmp", "link.bmp", "a.xml", "A.BMP"});
  EXPECT_EQ(AllWaitedFor(waits), (Waits{{}, {}, {0}, {0, 2}, {0, 2, 3}, {}, {0, 2, 3, 4}, {0, 2, 3, 4, 6}}));
}

TEST_F(SharedFilesTest, ARepairWhoseMaskAnotherRepairWritesWaitsForIt) {
  // b.bmp's repair reads the mask a-fair.bmp that a.bmp's repair writes;
  // the second a.bmp writes it again, after b.bmp has read it.
  const Waits waits = WaitsOf({"--repair", "--keep", (Folder / "a-fair.bmp")}, {"a.bmp", "b.bmp", "a.bmp"});
  EXPECT_EQ(AllWaitedFor(waits), (Waits{{}, {0}, {0, 1}}));
  CheckOptions options;
  options.Repair = true;
  options.KeepMask = "mask.bmp";
  EXPECT_EQ(FilesCheckTouches("cat.bmp", options).AlsoRead, std::vector<std::string>{"mask.bmp"});
  EXPECT_EQ(FilesCheckTouches("cat.non", options).AlsoRead, std::vector<std::string>{});
}

TEST_F(SharedFilesTest, ARepairedPictureGivenLaterWaitsForItsRepair) {
  const Waits waits = WaitsOf({"--repair"}, {"a.bmp", "a-fair.bmp", "b.bmp", "a.bmp", "a.xml"});
  // The second a.bmp writes a-fair.bmp again: after the first and after
  // a-fair.bmp was read. A clue file is never repaired.
  EXPECT_EQ(AllWaitedFor(waits), (Waits{{}, {0}, {}, {0, 1}, {}}));
}

TEST_F(SharedFilesTest, WhatEachCheckTouches) {
  CheckOptions options;
  options.WriteNonFiles = true;
  options.Repair = true;
  EXPECT_EQ(FilesCheckTouches("cat.bmp", options).Written,
            (std::vector<std::string>{"cat.non", "cat-fair.bmp", "cat-fair-changes.bmp"}));
  EXPECT_EQ(FilesCheckTouches("p.XML", options).Written, std::vector<std::string>{"p.non"});
  EXPECT_EQ(FilesCheckTouches("p.non", options).Written, std::vector<std::string>{});
  EXPECT_EQ(FilesCheckTouches("p.non", options).Read, "p.non");
}

}  // namespace
