#include "check/CheckBatch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "check/CheckReport.h"
#include "check/ContainFailure.h"

namespace {

struct BatchFile {
  OutputRecord Output;
  bool Started = false;
  bool Done = false;
  int Status = 0;
  // Memory ran out outside the file's own check (in its report, say): its
  // output ends with the last report, one that needs no memory.
  bool OutOfMemory = false;
};

struct Batch {
  const std::vector<std::vector<std::size_t>>* WaitFor = nullptr;
  const std::function<int(std::size_t)>* Check = nullptr;
  std::mutex Lock;  // over everything below but what each file's check does
  std::condition_variable FileDone;
  std::vector<BatchFile> Files;
  std::size_t FirstNotStarted = 0;
  std::size_t FirstNotPrinted = 0;
};

bool MayStart(const Batch& batch, std::size_t file) {
  if (file >= batch.WaitFor->size()) return true;
  const std::vector<std::size_t>& earlier = (*batch.WaitFor)[file];
  return std::all_of(earlier.begin(), earlier.end(), [&](std::size_t e) { return batch.Files[e].Done; });
}

// The first file not started that may start, marked started; false when
// every file has started. Waits while the files left wait for others.
bool TakeNextFile(Batch& batch, std::size_t& file) {
  std::unique_lock<std::mutex> hold(batch.Lock);
  for (;;) {
    while (batch.FirstNotStarted < batch.Files.size() && batch.Files[batch.FirstNotStarted].Started) {
      ++batch.FirstNotStarted;
    }
    if (batch.FirstNotStarted == batch.Files.size()) return false;
    for (std::size_t i = batch.FirstNotStarted; i < batch.Files.size(); ++i) {
      if (!batch.Files[i].Started && MayStart(batch, i)) {
        batch.Files[i].Started = true;
        file = i;
        return true;
      }
    }
    batch.FileDone.wait(hold);
  }
}

// Prints, in order, the output of every file done whose files before it
// are all printed, and lets the next file's output through from now on.
// Called with the batch's lock held.
void PrintInTurn(Batch& batch) {
  while (batch.FirstNotPrinted < batch.Files.size() && batch.Files[batch.FirstNotPrinted].Done) {
    BatchFile& file = batch.Files[batch.FirstNotPrinted];
    ReleaseOutputRecord(file.Output);
    if (file.OutOfMemory) {
      std::fflush(stdout);
      std::fputs("velmora-check: out of memory\n", stderr);
    }
    ++batch.FirstNotPrinted;
  }
  if (batch.FirstNotPrinted < batch.Files.size()) ReleaseOutputRecord(batch.Files[batch.FirstNotPrinted].Output);
}

void CheckFile(Batch& batch, std::size_t index) {
  BatchFile& file = batch.Files[index];
  SetOutputRecord(&file.Output);
  int status = CheckFailedStatus;
  bool outOfMemory = false;
  try {
    status = (*batch.Check)(index);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  SetOutputRecord(nullptr);
  const std::lock_guard<std::mutex> hold(batch.Lock);
  file.Status = status;
  file.OutOfMemory = outOfMemory;
  file.Done = true;
  PrintInTurn(batch);
  batch.FileDone.notify_all();
}

void CheckFilesInTurn(Batch& batch) {
  std::size_t file = 0;
  while (TakeNextFile(batch, file)) CheckFile(batch, file);
}

// Starts up to `count` threads that check files; fewer where the system
// gives no more.
std::vector<std::thread> StartCheckers(Batch& batch, unsigned count) {
  std::vector<std::thread> threads;
  try {
    threads.reserve(count);
    for (unsigned i = 0; i < count; ++i) threads.emplace_back([&batch] { CheckFilesInTurn(batch); });
  } catch (const std::system_error&) {
    // No more threads: those started, and the calling thread, do the work.
  } catch (const std::bad_alloc&) {
    // No memory for another thread: the same.
  }
  return threads;
}

}  // namespace

int RunBatch(std::size_t count, unsigned jobs, const std::vector<std::vector<std::size_t>>& waitFor,
             const std::function<int(std::size_t)>& check) {
  if (count == 0) return 0;
  Batch batch;
  batch.WaitFor = &waitFor;
  batch.Check = &check;
  batch.Files = std::vector<BatchFile>(count);
  {
    const std::lock_guard<std::mutex> hold(batch.Lock);
    PrintInTurn(batch);  // the first file prints straight through
  }
  // The calling thread is one of the checkers.
  const std::size_t checkers = std::min<std::size_t>(std::max(jobs, 1u), count);
  std::vector<std::thread> threads = StartCheckers(batch, static_cast<unsigned>(checkers - 1));
  CheckFilesInTurn(batch);
  for (std::thread& thread : threads) thread.join();
  int status = 0;
  for (const BatchFile& file : batch.Files) status = std::max(status, file.Status);
  return status;
}
