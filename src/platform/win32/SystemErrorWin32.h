#pragma once
// Windows error codes as the platform's error numbers.

#include <windows.h>

// Error numbers reach FailRun as int; Windows error codes are DWORD values,
// all of them below 2^31 in practice, and are passed through unchanged.
inline int ErrorNumber(DWORD error) { return static_cast<int>(error); }
