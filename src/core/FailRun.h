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

// The standard reports for failed bound and overflow checks.
[[noreturn]] void FailIndex();
[[noreturn]] void FailOverflow();
[[noreturn]] void FailOutOfMemory();

// One piece of work that must be undone when a run fails, such as a
// half-written file. Set while the work is in progress, cleared after.
using FailCleanup = void (*)(void* context);
void SetFailCleanup(FailCleanup cleanup, void* context);
