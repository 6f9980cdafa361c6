#pragma once
// The program's wide text (char16_t) and the Windows API's (wchar_t) are the
// same UTF-16 code units on Windows; these copy between the two types, so no
// pointer of one type ever reads the other.

#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows side needs a 16-bit wchar_t");

inline std::wstring ToWindowsText(std::u16string_view text) {
  std::wstring wide(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<wchar_t>(text[i]);
  return wide;
}

inline std::u16string FromWindowsText(std::wstring_view wide) {
  std::u16string text(wide.size(), u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) text[i] = static_cast<char16_t>(wide[i]);
  return text;
}

// A text with a NUL inside cannot reach a Windows call whole: the call would
// see only the part before the NUL.
inline bool HasNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }
