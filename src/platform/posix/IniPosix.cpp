#include "platform/posix/IniPosix.h"

// Reads one value of an initialization file the way GetPrivateProfileStringA
// does on Windows with the ANSI code page 932.
//
// The whole reader works on bytes. That is safe for CP932 text: the bytes
// that carry meaning here (CR, LF, the blanks, '=', ';', the quotes) are all
// below 0x40 and so can never be the trail byte of a double-byte character.
// Only '[' and ']' can be trail bytes; a header holding a double-byte
// character can never name an ASCII section, whichever way it is scanned.
//
// The work is one pass over the text and stops at the first matching key, so
// it is linear in the size of the file. A file that starts with the UTF-16LE
// byte-order mark is first converted to CP932 (Cp932Posix.cpp).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/posix/Cp932Posix.h"

namespace {

// Blanks trimmed around lines, names and values: space, tab, vertical tab,
// form feed and Ctrl-Z. CR and LF never get here, they end lines.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

// A CP932 lead byte takes the byte after it into the same character.
bool IsLeadByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string_view TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) {
    ++i;
  }
  return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) {
    --n;
  }
  return s.substr(0, n);
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// The part before the first NUL. The caller's section, key and default are
// C strings on Windows, and a value is handed back up to its first NUL.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Section and key names compare with ASCII letters folded. The byte after a
// lead byte belongs to a double-byte character and must match exactly, even
// when it happens to be an ASCII letter (0x41-0x5A and 0x61-0x7A are valid
// trail bytes).
bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
    if (IsLeadByte(a[i]) && i + 1 < a.size()) {
      ++i;
      if (a[i] != b[i]) {
        return false;
      }
    }
  }
  return true;
}

// Keeps at most ProfileValueMaxBytes bytes, and only whole characters: when
// the last byte that would fit is a lead byte, it goes too.
std::string CutToLimit(std::string_view v) {
  if (v.size() <= ProfileValueMaxBytes) {
    return std::string(v);
  }
  std::size_t keep = 0;
  while (keep < ProfileValueMaxBytes) {
    const std::size_t step = IsLeadByte(v[keep]) ? 2 : 1;
    if (keep + step > ProfileValueMaxBytes) {
      break;
    }
    keep += step;
  }
  return std::string(v.substr(0, keep));
}

// A value that begins and ends with the same quote loses that one pair; this
// is also the only way to keep blanks at either end of a value.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// Where the first section named `section` holds a line naming `key`, the raw
// value of that line: blanks trimmed, up to its first NUL, still quoted.
// Nothing when the section or the key is missing, or when that first line has
// no '=' at all (such a line hides any later line with the same key).
std::optional<std::string_view> FindRawValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !IsLineEnd(text[end])) {
      ++end;
    }
    const std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) {
      continue;
    }
    if (line.front() == '[') {
      if (inSection) {
        return std::nullopt;  // the first section of that name has ended
      }
      // The name runs to the first ']', or to the line end without one;
      // anything after the ']' is ignored.
      const std::string_view inner = line.substr(1);
      if (NamesEqual(Trim(inner.substr(0, inner.find(']'))), section)) {
        inSection = true;
      }
      continue;
    }
    if (!inSection || line.front() == ';') {
      continue;  // outside the section, or a comment
    }
    const std::size_t eq = line.find('=');
    if (!NamesEqual(TrimRight(line.substr(0, eq)), key)) {
      continue;
    }
    if (eq == std::string_view::npos) {
      return std::nullopt;
    }
    return UpToNul(TrimLeft(line.substr(eq + 1)));
  }
  return std::nullopt;
}

// Converts UTF-16LE text (the byte-order mark already dropped) to CP932 with
// the encoder the page's text uses. A last odd byte is not a character and
// is dropped.
std::string ConvertUtf16LeToCp932(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned>(static_cast<unsigned char>(bytes[2 * i + 1])) << 8U));
  }
  return EncodeCp932(units);
}

}  // namespace

std::string ReadProfileValue(std::string_view fileBytes, std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
  std::string converted;
  std::string_view text = fileBytes;
  if (text.size() >= 2 && text[0] == '\xff' && text[1] == '\xfe') {
    converted = ConvertUtf16LeToCp932(text.substr(2));
    text = converted;
  }
  const std::optional<std::string_view> raw = FindRawValue(text, UpToNul(section), UpToNul(key));
  if (!raw) {
    return ProfileDefault(defaultValue);
  }
  return CutToLimit(Unquote(*raw));
}

std::string ProfileDefault(std::string_view defaultValue) {
  // Only spaces go, not tabs; the default is never unquoted.
  std::string_view value = UpToNul(defaultValue);
  while (!value.empty() && value.back() == ' ') {
    value.remove_suffix(1);
  }
  return CutToLimit(value);
}
