// The Windows side's text conversion: the ANSI code page of the system.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/win32/SystemErrorWin32.h"
#include "platform/win32/WideText.h"

namespace {

// A text length as the int that the conversion calls take, or the end of
// the run for a text longer than they can handle.
int CallLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT32_MAX)) FailOverflow();
  return static_cast<int>(length);
}

}  // namespace

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const std::wstring wide = ToWindowsText(text);
  const int wideLength = CallLength(wide.size());
  // No best-fit mapping: a character the code page cannot hold becomes "?",
  // never a look-alike that might name another file.
  constexpr DWORD Flags = WC_NO_BEST_FIT_CHARS;
  const char unmappable[] = "?";
  const int size = WideCharToMultiByte(CP_ACP, Flags, wide.data(), wideLength, nullptr, 0, unmappable, nullptr);
  if (size <= 0)
    FailRun(u"文字コード変換に失敗しました (cannot convert text to the ANSI code page)", {},
            ErrorNumber(GetLastError()));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, Flags, wide.data(), wideLength, bytes.data(), size, unmappable, nullptr);
  return bytes;
}

std::u16string FromAnsi(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int byteLength = CallLength(bytes.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, nullptr, 0);
  if (size <= 0)
    FailRun(u"文字コード変換に失敗しました (cannot convert text from the ANSI code page)", {},
            ErrorNumber(GetLastError()));
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), byteLength, wide.data(), size);
  return FromWindowsText(wide);
}
