#pragma once
// The standard error report: every failure that Main does not report with
// one of its two messages ends the run here, at once, and no later stage runs.

#include <string>
#include <string_view>

// Exit status of a run that ended through FailRun.
inline constexpr int FailRunExitStatus = 3;

// Reports `what` (and `file`, when there is one, and the system's own words
// for `systemError` when it is not 0) and ends the process.
[[noreturn]] void FailRun(std::u16string_view what, std::u16string_view file = {}, int systemError = 0);

// The report of memory exhausted.
inline constexpr char16_t OutOfMemoryReport[] = u"メモリ不足 (out of memory)";

// The standard reports for failed bound and overflow checks.
[[noreturn]] void FailIndex();
[[noreturn]] void FailOverflow();
[[noreturn]] void FailOutOfMemory();

// Where a failure's report goes instead of the standard error report. A
// program that does its work in separate pieces (velmora-check, one picture
// at a time, or several at once on threads of their own) sets a handler
// that throws, so that a failure ends only the piece it happened in; the
// handler must not return. Without one, the report is shown and the
// process ends. The handler is the calling thread's own: a failure on
// another thread goes to that thread's handler, or ends the process.
using FailHandler = void (*)(const std::u16string& report);
// Returns the handler the calling thread had before.
FailHandler SetFailHandler(FailHandler handler);

// One piece of work that must be undone when a run fails, such as a
// half-written file. Set while the work is in progress, cleared after; like
// the handler, each thread's own.
using FailCleanup = void (*)(void* context);
void SetFailCleanup(FailCleanup cleanup, void* context);

// --- How a failed run ends --------------------------------------------------
//
// FailRun composes the report here, in core, which knows no platform. Each
// program's entry point hands in, at start-up, how its platform side shows
// the report and ends the process, and the system's words for an error
// number (src/platform/Platform.h declares the two calls of each side).

struct RunEnding {
  // Shows the standard error report and ends the process with
  // FailRunExitStatus; it must not return.
  void (*EndWithReport)(const std::u16string& report) = nullptr;
  // The system's own words for an error number of the platform.
  std::u16string (*DescribeError)(int error) = nullptr;
};

// Sets the ending of every later failed run and returns the one set before;
// for the whole process, so it is set at start-up, before any thread starts.
// A member left null keeps the default, which needs no platform: the report
// goes to standard error after "velmora: ", the process ends with
// FailRunExitStatus, and an error number reads "エラー (N)".
RunEnding SetRunEnding(const RunEnding& ending);
