#pragma once
// velmora-check checks its pictures one at a time, or several at once on
// threads of their own, and a failure while checking one of them (memory
// exhausted, or any other failure that ends a velmora run with its standard
// error report) must end only that picture's check, so that the others are
// still checked.

#include <functional>
#include <string>

// The status of a picture whose check failed.
inline constexpr int CheckFailedStatus = 3;

// Runs `check` and returns its status. When it fails, through FailRun or
// with memory exhausted, the result is CheckFailedStatus and `report` holds
// what failed, in the words of velmora's report. While `check` runs FailRun
// on the calling thread does not end the process; before and after, and on
// any other thread outside its own RunContained, it does.
int RunContained(const std::function<int()>& check, std::u16string& report);
