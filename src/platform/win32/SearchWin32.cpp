// The Windows side's existence test: FindFirstFileW.

#include <windows.h>

#include <string>

#include "platform/Platform.h"
#include "platform/win32/WideText.h"

bool SearchFileExists(const std::u16string& pattern) {
  // FindFirstFileW sees the text only up to a NUL, and with no text at all
  // there is nothing to search for.
  if (pattern.empty() || HasNul(pattern)) return false;
  const std::wstring widePattern = ToWindowsText(pattern);
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(widePattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return false;
  // A search for normal files yields only entries that are none of these;
  // read-only and archived files count.
  constexpr DWORD NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  bool found = false;
  do {
    found = (entry.dwFileAttributes & NotPlain) == 0;
  } while (!found && FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}
