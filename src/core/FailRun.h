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
// at a time) sets a handler that throws, so that a failure ends only the
// piece it happened in; the handler must not return. Without one, the
// report is shown and the process ends.
using FailHandler = void (*)(const std::u16string& report);
// Returns the handler set before.
FailHandler SetFailHandler(FailHandler handler);

// One piece of work that must be undone when a run fails, such as a
// half-written file. Set while the work is in progress, cleared after.
using FailCleanup = void (*)(void* context);
void SetFailCleanup(FailCleanup cleanup, void* context);

// --- How a failed run ends: each platform side defines these ----------------
//
// FailRun composes the report here, in core, which includes no header of the
// platform; the build links the one side (src/platform/posix or
// src/platform/win32) that defines them.

// The system's own words for an error number of the platform.
std::u16string DescribeSystemError(int error);

// Shows the standard error report `report` and ends the process with
// FailRunExitStatus.
[[noreturn]] void EndRunWithReport(const std::u16string& report);
