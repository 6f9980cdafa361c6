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
// byte-order mark is first converted to CP932, one table look-up a character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <iconv.h>

namespace {

// Blanks trimmed around lines, names and values: space, tab, vertical tab,
// form feed and Ctrl-Z. CR and LF never get here, they end lines.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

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

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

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

// Keeps at most kProfileValueMaxBytes bytes, and only whole characters: when
// the last byte that would fit is a lead byte, it goes too.
std::string CutToLimit(std::string_view v) {
    if (v.size() <= kProfileValueMaxBytes) {
        return std::string(v);
    }
    std::size_t keep = 0;
    while (keep < kProfileValueMaxBytes) {
        const std::size_t step = IsLeadByte(v[keep]) ? 2 : 1;
        if (keep + step > kProfileValueMaxBytes) {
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
std::optional<std::string_view> FindRawValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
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

// Reads the UTF-16 code unit at `p`.
unsigned ReadUnit(const char* p) {
    return static_cast<unsigned>(static_cast<unsigned char>(p[0])) |
           (static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8U);
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The CP932 form of every character of the Basic Multilingual Plane: below
// 0x100 one byte, otherwise lead byte * 256 + trail byte. A character CP932
// cannot hold, and a surrogate, is '?'.
//
// It asks the C library for each character once. Converting a whole file
// with iconv would be simpler, but glibc does a lot of work again at each
// character it cannot convert, so a file full of them would take very long;
// with the table every character costs the same. The table is filled in
// place (it is 128 KiB, too much for a thread's stack).
struct Cp932Table {
    std::array<std::uint16_t, 0x10000> forms{};

    Cp932Table() {
        forms.fill('?');
        for (unsigned u = 0; u < 0x80; ++u) {
            forms[u] = static_cast<std::uint16_t>(u);  // what is left if iconv is missing
        }
        const iconv_t cd = iconv_open("CP932", "UTF-16LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            return;
        }
        for (unsigned u = 0; u < 0x10000; ++u) {
            if (!IsHighSurrogate(u) && !IsLowSurrogate(u)) {
                forms[u] = Convert(cd, u);
            }
        }
        iconv_close(cd);
    }

    static std::uint16_t Convert(iconv_t cd, unsigned u) {
        char in[2] = {static_cast<char>(u & 0xFFU), static_cast<char>(u >> 8U)};
        char out[4] = {};
        char* inPtr = in;
        std::size_t inLeft = sizeof in;
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            return '?';  // no CP932 form
        }
        const auto b0 = static_cast<unsigned char>(out[0]);
        const auto b1 = static_cast<unsigned char>(out[1]);
        switch (sizeof out - outLeft) {
        case 1: return b0;
        case 2: return static_cast<std::uint16_t>((b0 << 8U) | b1);
        default: return '?';
        }
    }
};

// Converts UTF-16LE text (the byte-order mark already dropped) to CP932. A
// character CP932 cannot hold, and a broken surrogate, becomes '?'; so does a
// character outside the Basic Multilingual Plane, which CP932 never holds. A
// last odd byte is not a character and is dropped.
std::string Utf16LeToCp932(std::string_view bytes) {
    static const Cp932Table table;
    std::string out;
    out.reserve(bytes.size());  // two input bytes never give more than two
    std::size_t i = 0;
    while (i + 2 <= bytes.size()) {
        const unsigned unit = ReadUnit(bytes.data() + i);
        i += 2;
        if (IsHighSurrogate(unit) && i + 2 <= bytes.size() && IsLowSurrogate(ReadUnit(bytes.data() + i))) {
            i += 2;  // one character in two units
            out.push_back('?');
            continue;
        }
        const std::uint16_t cp932 = table.forms[unit];
        if (cp932 >= 0x100) {
            out.push_back(static_cast<char>(cp932 >> 8U));
        }
        out.push_back(static_cast<char>(cp932 & 0xFFU));
    }
    return out;
}

}  // namespace

std::string ReadProfileValue(std::string_view fileBytes, std::string_view section,
                             std::string_view key, std::string_view defaultValue) {
    std::string converted;
    std::string_view text = fileBytes;
    if (text.size() >= 2 && text[0] == '\xff' && text[1] == '\xfe') {
        converted = Utf16LeToCp932(text.substr(2));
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
