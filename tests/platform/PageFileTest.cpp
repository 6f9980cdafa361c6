// The POSIX page file: room reserved up front is only a hint, never content;
// the new page shows nowhere until it is complete, and the named way taken
// where unnamed files are refused is cleaned up when the process is
// interrupted.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/posix/FilesPosix.h"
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

TEST(PageFileTest, NothingShowsInTheFolderUntilThePageIsComplete) {
  const TempDir folder;
  WriteFileBytes(folder / "cat.html", "earlier page");
  PageFile* file = OpenPageFile(WideFromUtf8(folder / "cat.html"));
  WritePageBytes(file, "new page", 8);
  EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{"cat.html"});
  EXPECT_EQ(ReadFileBytes(folder / "cat.html"), "earlier page");
  ClosePageFile(file);
  EXPECT_EQ(ReadFileBytes(folder / "cat.html"), "new page");
  EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{"cat.html"});
}

TEST(PageFileTest, ReplaceFileBytesKeepsTheOldFileOnAFailure) {
  const TempDir folder;
  WriteFileBytes(folder / "a.non", "earlier");
  EXPECT_EQ(ReplaceFileBytes(WideFromUtf8(folder / "a.non"), "new"), u"");
  EXPECT_EQ(ReadFileBytes(folder / "a.non"), "new");
  // A folder in its place, and a folder that is not there.
  ASSERT_EQ(mkdir((folder / "b.non").c_str(), 0755), 0);
  EXPECT_EQ(ReplaceFileBytes(WideFromUtf8(folder / "b.non"), "new"), DescribeSystemError(EISDIR));
  EXPECT_EQ(ReplaceFileBytes(WideFromUtf8(folder / "missing/c.non"), "new"), DescribeSystemError(ENOENT));
  EXPECT_EQ(ListFolder(folder.Path), (std::vector<std::string>{"a.non", "b.non"}));
}

// Begins a replacement the named way, as on a file system that refuses
// unnamed files, in a child process that then waits to be signalled.
pid_t StartNamedReplacement(const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    Replacement file;
    file.AllowUnnamed = false;
    ReplaceFailure failure;
    const bool ok = BeginReplacement(file, WideFromUtf8(path), failure) && file.Kind == PartialKind::Named &&
                    WriteReplacement(file, "half a page", 11, failure);
    const char answer = ok ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1 || !ok) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 'n';
  const bool started = child > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
  return started ? child : -1;
}

TEST(PageFileTest, TheNamedWayIsRemovedWhenTheProcessIsInterrupted) {
  const TempDir folder;
  WriteFileBytes(folder / "cat.html", "earlier page");
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = StartNamedReplacement(folder / "cat.html");
    ASSERT_GT(child, 0);
    // The hidden file is there while the page is written...
    const std::vector<std::string> during = ListFolder(folder.Path);
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".velmora-page-", 0), 0u) << during[0];
    kill(child, signalNumber);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // ...and gone once the signal has ended the process, as the signal would.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
    EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{"cat.html"}) << signalNumber;
    EXPECT_EQ(ReadFileBytes(folder / "cat.html"), "earlier page");
  }
}

// Begins two replacements the named way in a child process, completes the
// first, and leaves the second half written while it waits to be
// signalled.
pid_t StartTwoNamedReplacements(const TempDir& folder) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    Replacement first, second;
    first.AllowUnnamed = second.AllowUnnamed = false;
    ReplaceFailure failure;
    const bool ok = BeginReplacement(first, WideFromUtf8(folder / "cat.html"), failure) &&
                    BeginReplacement(second, WideFromUtf8(folder / "dog.html"), failure) &&
                    WriteReplacement(first, "new cat", 7, failure) && WriteReplacement(second, "half", 4, failure) &&
                    CommitReplacement(first, failure);
    const char answer = ok ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1 || !ok) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char answer = 'n';
  const bool started = child > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
  return started ? child : -1;
}

TEST(PageFileTest, EveryNamedFileBeingWrittenIsRemovedWhenTheProcessIsInterrupted) {
  // velmora-check may write several files at once: one being complete does
  // not leave the other to a signal.
  const TempDir folder;
  WriteFileBytes(folder / "dog.html", "earlier dog");
  const pid_t child = StartTwoNamedReplacements(folder);
  ASSERT_GT(child, 0);
  const std::vector<std::string> during = ListFolder(folder.Path);
  ASSERT_EQ(during.size(), 3u);
  EXPECT_EQ(during[0].rfind(".velmora-page-", 0), 0u) << during[0];
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(ListFolder(folder.Path), (std::vector<std::string>{"cat.html", "dog.html"}));
  EXPECT_EQ(ReadFileBytes(folder / "cat.html"), "new cat");
  EXPECT_EQ(ReadFileBytes(folder / "dog.html"), "earlier dog");
}

TEST(PageFileTest, FilesWrittenOnSeveralThreadsAtOnceEachTakeTheirPlace) {
  // More files at once than the cleanup has slots, the named way and the
  // unnamed way, each replaced many times over.
  const TempDir folder;
  constexpr int Threads = 70;
  constexpr int Rounds = 20;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      const std::string path = folder / ("file" + std::to_string(t) + ".non");
      for (int round = 0; round < Rounds; ++round) {
        Replacement file;
        file.AllowUnnamed = (t + round) % 2 == 0;
        ReplaceFailure failure;
        const std::string text = std::to_string(t) + "/" + std::to_string(round);
        if (!BeginReplacement(file, WideFromUtf8(path), failure) ||
            !WriteReplacement(file, text.data(), text.size(), failure) || !CommitReplacement(file, failure)) {
          AbandonReplacement(file);
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  const std::vector<std::string> names = ListFolder(folder.Path);
  EXPECT_EQ(names.size(), std::size_t{Threads});
  for (int t = 0; t < Threads; ++t) {
    EXPECT_EQ(ReadFileBytes(folder / ("file" + std::to_string(t) + ".non")),
              std::to_string(t) + "/" + std::to_string(Rounds - 1));
  }
  // Every cleanup is disarmed: the signals' own handling is back.
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << signalNumber;
  }
}

TEST(PageFileTest, TheNamedWayReplacesThePageWhenComplete) {
  const TempDir folder;
  WriteFileBytes(folder / "cat.html", "earlier page");
  Replacement file;
  file.AllowUnnamed = false;
  ReplaceFailure failure;
  ASSERT_TRUE(BeginReplacement(file, WideFromUtf8(folder / "cat.html"), failure));
  ASSERT_EQ(file.Kind, PartialKind::Named);
  ASSERT_TRUE(WriteReplacement(file, "new page", 8, failure));
  ASSERT_TRUE(CommitReplacement(file, failure));
  EXPECT_EQ(ReadFileBytes(folder / "cat.html"), "new page");
  EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{"cat.html"});
  // The cleanup is disarmed: SIGHUP's own handling is back.
  struct sigaction current {};
  sigaction(SIGHUP, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
