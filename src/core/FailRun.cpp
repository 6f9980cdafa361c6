#include "core/FailRun.h"

namespace {
FailHandler Handler = nullptr;
FailCleanup PendingCleanup = nullptr;
void* PendingCleanupContext = nullptr;
}  // namespace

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
    report += DescribeSystemError(systemError);
  }
  if (Handler != nullptr) Handler(report);
  EndRunWithReport(report);
}

void FailIndex() { FailRun(u"範囲外の添字 (index out of range)"); }
void FailOverflow() { FailRun(u"整数の桁あふれ (integer overflow)"); }
void FailOutOfMemory() { FailRun(OutOfMemoryReport); }
