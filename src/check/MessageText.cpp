#include "check/MessageText.h"

#include <cstdint>

namespace {

// One character of a UTF-8 text: its code point and its length in bytes,
// or Length 0 where the bytes are not UTF-8 (a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate, or beyond U+10FFFF).
struct Character {
  char32_t CodePoint = 0;
  std::size_t Length = 0;
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length a lead byte announces, and the smallest code point that
// length may carry; 0 for a byte that cannot start a character.
std::size_t AnnouncedLength(unsigned char lead, char32_t& smallest) {
  if (lead < 0x80) {
    smallest = 0;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    smallest = 0x80;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    smallest = 0x800;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    smallest = 0x10000;
    return 4;
  }
  return 0;
}

Character CharacterAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  char32_t smallest = 0;
  const std::size_t length = AnnouncedLength(lead, smallest);
  if (length == 0 || length > text.size() - at) return {};
  if (length == 1) return {lead, 1};
  char32_t codePoint = static_cast<char32_t>(lead & (0x7Fu >> length));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(next)) return {};
    codePoint = (codePoint << 6) | static_cast<char32_t>(next & 0x3Fu);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (codePoint < smallest || surrogate || codePoint > 0x10FFFF) return {};
  return {codePoint, length};
}

// True for a character a terminal shows as itself, on the line where it is.
bool ShowsAsItself(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;       // C0, DEL, C1
  if (c == 0x061C || c == 0x200E || c == 0x200F) return false;  // bidirectional marks
  if (c >= 0x2028 && c <= 0x202E) return false;  // line and paragraph separators, bidirectional embedding
  if (c >= 0x2066 && c <= 0x2069) return false;  // bidirectional isolates
  return c != 0xFEFF;                            // zero-width no-break space (byte order mark)
}

void AppendHexByte(std::string& out, unsigned char byte) {
  constexpr char Digits[] = "0123456789abcdef";
  out += "\\x";
  out += Digits[byte >> 4];
  out += Digits[byte & 0x0F];
}

// Appends the character `c` found at text[at] (or the one byte there, when
// it is not UTF-8) in its escaped form.
void AppendEscaped(std::string& out, std::string_view text, std::size_t at, const Character& c) {
  if (c.Length == 0) {
    AppendHexByte(out, static_cast<unsigned char>(text[at]));
  } else if (c.CodePoint == '\\' || c.CodePoint == '"') {
    out += '\\';
    out += static_cast<char>(c.CodePoint);
  } else if (c.CodePoint == '\n') {
    out += "\\n";
  } else if (c.CodePoint == '\r') {
    out += "\\r";
  } else if (c.CodePoint == '\t') {
    out += "\\t";
  } else if (!ShowsAsItself(c.CodePoint)) {
    for (std::size_t i = 0; i < c.Length; ++i) AppendHexByte(out, static_cast<unsigned char>(text[at + i]));
  } else {
    out.append(text.substr(at, c.Length));
  }
}

// True when some character of `text` does not show as itself.
bool NeedsEscapes(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Character c = CharacterAt(text, at);
    if (c.Length == 0 || !ShowsAsItself(c.CodePoint)) return true;
    at += c.Length;
  }
  return false;
}

bool IsAscii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

bool HasAsciiLetter(std::string_view text) {
  for (const char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

}  // namespace

std::string QuotedText(std::string_view text, std::size_t maxBytes) {
  std::string out(1, '"');
  std::size_t at = 0;
  while (at < text.size()) {
    const Character c = CharacterAt(text, at);
    const std::size_t length = c.Length == 0 ? 1 : c.Length;
    if (length > maxBytes || at > maxBytes - length) break;
    AppendEscaped(out, text, at, c);
    at += length;
  }
  out += '"';
  if (at < text.size()) out += "...";
  return out;
}

std::string ShownName(std::string_view name) {
  if (name.empty() || name.front() == '"' || NeedsEscapes(name)) return QuotedText(name);
  return std::string(name);
}

std::string OneLine(std::string_view text) {
  std::string out;
  bool blankPending = false;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x20 || value == 0x7F || byte == ' ') {
      blankPending = true;
      continue;
    }
    if (blankPending && !out.empty()) out += ' ';
    blankPending = false;
    out += byte;
  }
  return out;
}

std::string EnglishWords(std::string_view report) {
  const std::size_t open = report.find(" (");
  if (open == 0 || open == std::string_view::npos) return std::string(report);
  for (std::size_t i = 0; i < open; ++i) {
    if (IsAscii(report[i])) return std::string(report);
  }
  const std::size_t close = report.find(')', open);
  if (close == std::string_view::npos) return std::string(report);
  const std::string_view english = report.substr(open + 2, close - open - 2);
  // Words, not a number alone ("エラー (5)": a Windows error without words).
  if (!HasAsciiLetter(english)) return std::string(report);
  return std::string(english) + std::string(report.substr(close + 1));
}
