// The batch of several checks at once, in the program's own process: each
// file's lines come out in the order given, whichever finishes first; a
// file waits for the files it must; a failure is contained on the thread
// it happens on.

#include "check/CheckBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "check/CheckReport.h"
#include "check/ContainFailure.h"
#include "core/Checked.h"
#include "core/FailRun.h"

namespace {

// Files that have finished, for checks that wait on each other. The waits
// are bounded so that a batch that never runs two checks at once fails
// the test instead of hanging it.
struct Finished {
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<bool> Files;

  explicit Finished(std::size_t count) : Files(count, false) {}
  void Mark(std::size_t file) {
    const std::lock_guard<std::mutex> hold(Lock);
    Files[file] = true;
    Changed.notify_all();
  }
  bool Await(std::size_t file) {
    std::unique_lock<std::mutex> hold(Lock);
    return Changed.wait_for(hold, std::chrono::seconds(60), [&] { return Files[file]; });
  }
  bool Has(std::size_t file) {
    const std::lock_guard<std::mutex> hold(Lock);
    return Files[file];
  }
};

TEST(CheckBatchTest, EachFilesLinesComeInTheOrderGivenWhicheverFinishesFirst) {
  // File 0 finishes last of all: it waits until files 1 to 3 are done. Each
  // prints on both streams, as a check does (a verdict line, a message).
  Finished finished(4);
  bool firstSawTheOthersDone = false;
  const auto check = [&](std::size_t file) -> int {
    PrintOutput("file " + std::to_string(file) + ": verdict\n");
    FlushOutput();
    if (file == 0) firstSawTheOthersDone = finished.Await(1) && finished.Await(2) && finished.Await(3);
    PrintCheckError("file " + std::to_string(file) + ": message");
    PrintOutput("  file " + std::to_string(file) + ": grid\n");
    finished.Mark(file);
    return file == 2 ? 2 : 1;
  };
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = RunBatch(4, 4, std::vector<std::vector<std::size_t>>(4), check);
  const std::string output = testing::internal::GetCapturedStdout();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(firstSawTheOthersDone);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(output,
            "file 0: verdict\n  file 0: grid\n"
            "file 1: verdict\n  file 1: grid\n"
            "file 2: verdict\n  file 2: grid\n"
            "file 3: verdict\n  file 3: grid\n");
  EXPECT_EQ(errors,
            "velmora-check: file 0: message\nvelmora-check: file 1: message\n"
            "velmora-check: file 2: message\nvelmora-check: file 3: message\n");
}

TEST(CheckBatchTest, AFileStartsOnlyOnceTheFilesItWaitsForAreDone) {
  // Files 1 and 3 wait for file 0, file 2 for nothing. File 0 gives the
  // others time to start wrongly while it runs.
  Finished finished(4);
  std::atomic<bool> startedTooEarly{false};
  const std::vector<std::vector<std::size_t>> waitFor = {{}, {0}, {}, {0, 1}};
  const auto check = [&](std::size_t file) -> int {
    for (const std::size_t earlier : waitFor[file]) {
      if (!finished.Has(earlier)) startedTooEarly = true;
    }
    if (file == 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished.Mark(file);
    return 0;
  };
  EXPECT_EQ(RunBatch(4, 4, waitFor, check), 0);
  EXPECT_FALSE(startedTooEarly);
}

TEST(CheckBatchTest, AFailureEndsOnlyTheCheckOfItsOwnThread) {
  // File 1 fails (an overflow) while files 0 and 2 are still running on
  // threads of their own: they go on and finish as if nothing happened.
  Finished finished(3);
  std::vector<int> statuses(3, -1);
  std::vector<std::u16string> reports(3);
  const auto check = [&](std::size_t file) -> int {
    statuses[file] = RunContained(
        [&]() -> int {
          if (file == 1) return CheckedMul(INT32_MAX, 2);
          // Still running when file 1 fails, and after.
          if (!finished.Await(1)) return 86;
          return CheckedAdd(int32_t{0}, 1);
        },
        reports[file]);
    finished.Mark(file);
    return statuses[file];
  };
  EXPECT_EQ(RunBatch(3, 3, std::vector<std::vector<std::size_t>>(3), check), CheckFailedStatus);
  EXPECT_EQ(statuses, (std::vector<int>{1, CheckFailedStatus, 1}));
  EXPECT_EQ(reports, (std::vector<std::u16string>{u"", u"整数の桁あふれ (integer overflow)", u""}));
}

TEST(CheckBatchDeathTest, AFailureOnAThreadOutsideACheckStillEndsTheProcess) {
  // While one thread is inside a check (with its handler set), a failure on
  // another thread, outside any check, ends the process with the standard
  // report, as it always did.
  EXPECT_EXIT(
      {
        std::promise<void> inside;
        std::thread holder([&] {
          std::u16string report;
          RunContained(
              [&]() -> int {
                inside.set_value();
                for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
              },
              report);
        });
        holder.detach();
        inside.get_future().wait();
        FailOverflow();
      },
      testing::ExitedWithCode(FailRunExitStatus), "integer overflow");
}

TEST(CheckBatchTest, OneFileOrOneJobRunsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  for (const auto& [count, jobs] : {std::pair<std::size_t, unsigned>{1, 4}, {3, 1}}) {
    bool elsewhere = false;
    const auto check = [&](std::size_t) -> int {
      if (std::this_thread::get_id() != caller) elsewhere = true;
      return 0;
    };
    EXPECT_EQ(RunBatch(count, jobs, std::vector<std::vector<std::size_t>>(count), check), 0);
    EXPECT_FALSE(elsewhere) << count << " files, " << jobs << " at once";
  }
  EXPECT_EQ(RunBatch(0, 2, {}, [](std::size_t) { return 3; }), 0);
}

}  // namespace
