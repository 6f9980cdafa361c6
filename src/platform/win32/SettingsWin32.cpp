// The Windows side's settings: the program's directory, beside which the
// settings file lies, and GetPrivateProfileStringA, whose texts the settings
// reader hands over in the ANSI code page.

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/Reports.h"
#include "platform/win32/SystemErrorWin32.h"
#include "platform/win32/WideText.h"

std::u16string GetProgramDirectory() {
  // GetModuleFileNameW cuts a path that does not fit and then fills the
  // buffer to the last character; the buffer grows until the path fits.
  std::wstring module(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length == 0) FailRun(CannotFindProgramReport, {}, ErrorNumber(GetLastError()));
    if (length < module.size()) {
      module.resize(length);
      break;
    }
    // Windows paths are at most 32,767 characters.
    if (module.size() > 65536) FailRun(CannotFindProgramReport, {}, ErrorNumber(ERROR_INSUFFICIENT_BUFFER));
    module.resize(module.size() * 2);
  }
  const std::size_t backslash = module.rfind(L'\\');
  if (backslash == std::wstring::npos) return {};
  // A program in the root of a drive is in "C:\", not "C:": the directory
  // keeps its backslash, and the settings path adds none.
  const bool driveRoot = backslash == 2 && module[1] == L':';
  return FromWindowsText(std::wstring_view(module).substr(0, driveRoot ? backslash + 1 : backslash));
}

char16_t GetPathSeparator() { return u'\\'; }

void GetProfileStringAnsi(const std::string& section, const std::string& key, const std::string& defaultValue,
                          char* buffer, int32_t bufferSize, const std::u16string& filePath) {
  if (bufferSize <= 0) return;
  const std::string ansiPath = ToAnsi(filePath);
  GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer, static_cast<DWORD>(bufferSize),
                           ansiPath.c_str());
}
