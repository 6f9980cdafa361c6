// The Windows side's words for a system error number: FormatMessageW's.

#include "platform/win32/SystemErrorWin32.h"

#include <cstdint>
#include <string>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "platform/win32/WideText.h"

std::u16string DescribeSystemError(int error) {
  const auto code = static_cast<DWORD>(error);
  wchar_t* words = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::u16string text;
  if (length != 0 && words != nullptr) text = FromWindowsText(std::wstring_view(words, length));
  if (words != nullptr) LocalFree(words);
  // The system's text ends in a line break, which a one-line report does
  // not want.
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) text.pop_back();
  // The number follows the words, or stands alone after "エラー" (error)
  // when the system has none for it.
  if (text.empty()) text = u"エラー";
  text += u" (";
  text += DecimalText(code);
  text += u')';
  return text;
}
