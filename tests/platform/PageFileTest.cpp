// The POSIX page file: room reserved up front is only a hint, never content.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "support/TempDir.h"

namespace {

struct Written {
  std::string Bytes;
  uint64_t AllocatedBytes = 0;
};

// Writes `text` as a page after reserving `reserved` bytes, and reads back
// the page and the room its file holds on disk.
Written WriteReserved(const TempDir& folder, uint64_t reserved, const std::string& text) {
  const std::string path = folder / "cat.html";
  PageFile* file = OpenPageFile(WideFromUtf8(path));
  ReservePageBytes(file, reserved);
  WritePageBytes(file, text.data(), text.size());
  ClosePageFile(file);
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return {ReadFileBytes(path), static_cast<uint64_t>(status.st_blocks) * 512};
}

TEST(PageFileTest, ReservedRoomNeverChangesThePage) {
  const TempDir folder;
  const std::string text(300000, 'x');
  // Reserved exactly, more than written, less than written, nothing.
  for (const uint64_t reserved : {uint64_t{300000}, uint64_t{64} << 20, uint64_t{1000}, uint64_t{0}}) {
    const Written page = WriteReserved(folder, reserved, text);
    EXPECT_EQ(page.Bytes, text) << reserved;
    // Room beyond the page's end is given back when it is closed: what the
    // file holds is the page rounded up to the file system's blocks.
    EXPECT_LT(page.AllocatedBytes, text.size() + 64 * 1024) << reserved;
  }
  EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{"cat.html"});
}

TEST(PageFileTest, RoomBeyondWhatTheDiskHoldsIsIgnored) {
  const TempDir folder;
  // Far more than any disk: the reservation fails and the page is written.
  const Written page = WriteReserved(folder, uint64_t{1} << 62, "<TABLE border=1>\r\n");
  EXPECT_EQ(page.Bytes, "<TABLE border=1>\r\n");
  EXPECT_LT(page.AllocatedBytes, uint64_t{64} * 1024);
}

}  // namespace
