#include "core/FailRun.h"

#include <cstdio>
#include <cstdlib>

#include "core/Utf.h"

namespace {

// Each thread has its own handler and cleanup: velmora-check checks several
// pictures at once, each on a thread of its own, and a failure ends only
// the check it happened in. The ending is the program's, set once at
// start-up before any thread starts.
thread_local FailHandler Handler = nullptr;
thread_local FailCleanup PendingCleanup = nullptr;
thread_local void* PendingCleanupContext = nullptr;
RunEnding Ending;

// The ending of a program that handed none in.
[[noreturn]] void EndOnStandardError(const std::u16string& report) {
  const std::string line = "velmora: " + Utf8FromWide(report) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(nullptr);
  std::exit(FailRunExitStatus);
}

std::u16string DescribeErrorNumber(int error) {
  if (Ending.DescribeError != nullptr) return Ending.DescribeError(error);
  return u"エラー (" + DecimalText(static_cast<unsigned>(error)) + u")";
}

}  // namespace

RunEnding SetRunEnding(const RunEnding& ending) {
  const RunEnding previous = Ending;
  Ending = ending;
  return previous;
}

FailHandler SetFailHandler(FailHandler handler) {
  const FailHandler previous = Handler;
  Handler = handler;
  return previous;
}

void SetFailCleanup(FailCleanup cleanup, void* context) {
  PendingCleanup = cleanup;
  PendingCleanupContext = context;
}

void FailRun(std::u16string_view what, std::u16string_view file, int systemError) {
  if (PendingCleanup != nullptr) {
    FailCleanup cleanup = PendingCleanup;
    PendingCleanup = nullptr;  // a failure inside the cleanup must not loop
    cleanup(PendingCleanupContext);
  }
  std::u16string report(what);
  if (!file.empty()) {
    report += u": ";
    report += file;
  }
  if (systemError != 0) {
    report += u": ";
    report += DescribeErrorNumber(systemError);
  }
  if (Handler != nullptr) Handler(report);
  if (Ending.EndWithReport != nullptr) Ending.EndWithReport(report);
  // Reached only without an ending handed in, or should one return.
  EndOnStandardError(report);
}

void FailIndex() { FailRun(u"範囲外の添字 (index out of range)"); }
void FailOverflow() { FailRun(u"整数の桁あふれ (integer overflow)"); }
void FailOutOfMemory() { FailRun(OutOfMemoryReport); }
