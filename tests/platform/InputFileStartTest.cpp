// The POSIX side's reading of a file's start: at most the bytes asked for,
// fewer from a shorter file, and the same refusals as a whole read (a named
// pipe at once, never waited on).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

TEST(InputFileStartTest, ReadsAtMostTheBytesAskedFor) {
  const TempDir folder;
  std::string large(200000, 'x');  // more than one read's worth
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 26);
  WriteFileBytes(folder / "large.bmp", large);
  WriteFileBytes(folder / "empty.bmp", "");
  struct Case {
    const char* Name;
    uint64_t Most;
    std::size_t Expected;
  };
  const Case cases[] = {
      {"large.bmp", 4, 4},           {"large.bmp", 1162, 1162},      {"large.bmp", 70000, 70000},
      {"large.bmp", 200000, 200000}, {"large.bmp", 1 << 20, 200000}, {"large.bmp", 0, 0},
      {"empty.bmp", 100, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = "earlier";
    InputFileFailure failure;
    ASSERT_TRUE(ReadInputFileStart(WideFromUtf8(folder / c.Name), c.Most, bytes, failure)) << c.Name << " " << c.Most;
    EXPECT_EQ(bytes, large.substr(0, c.Expected)) << c.Name << " " << c.Most;
    EXPECT_EQ(failure.Fault, InputFileFault::None);
  }
}

TEST(InputFileStartTest, RefusesWhatAWholeReadRefuses) {
  const TempDir folder;
  std::filesystem::create_directory(folder / "folder.bmp");
  ASSERT_EQ(mkfifo((folder / "pipe.bmp").c_str(), 0600), 0);
  const std::pair<const char*, InputFileFault> cases[] = {
      {"missing.bmp", InputFileFault::CannotOpen},
      {"folder.bmp", InputFileFault::Folder},
      {"pipe.bmp", InputFileFault::NamedPipe},
  };
  for (const auto& [name, fault] : cases) {
    std::string bytes;
    InputFileFailure failure;
    EXPECT_FALSE(ReadInputFileStart(WideFromUtf8(folder / name), 100, bytes, failure)) << name;
    EXPECT_EQ(failure.Fault, fault) << name;
  }
}

}  // namespace
