#pragma once
// Loads the settings-reader test vectors, ini-cases.tsv: one case a line,
// tab-separated, with a header line naming the columns. The byte fields are
// escaped (see DecodeEscapes); "(no file)" in ini_bytes means the file does
// not exist, and "(any)" in recommended means any result is accepted.

#include <cstddef>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace IniCases {

struct IniCase {
  std::string Name;
  int LineNumber = 0;
  std::optional<std::string> FileBytes;  // nothing: there is no file
  std::string Section;
  std::string Key;
  std::string DefaultValue;
  std::optional<std::string> Expected;  // nothing: any result is accepted
  std::string Basis;
  std::string Error;  // why the line could not be read; empty when it could
};

inline int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Decodes one escaped field: bytes stand for themselves, except
//   \\  a backslash          \t \n \r \0  bytes 09 0A 0D 00
//   \xHH  the byte HH        \*{N}  the byte before it, N times in all.
// Anything else after a backslash is an error, so that a typo in the table
// cannot pass unnoticed.
inline bool DecodeEscapes(std::string_view text, std::string& out, std::string& error) {
  constexpr std::size_t MaxRepeat = 100'000'000;
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) {
      error = "backslash at the end of a field";
      return false;
    }
    const char e = text[i + 1];
    i += 2;
    switch (e) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case '0': out.push_back('\0'); break;
      case 'x': {
        if (i + 2 > text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0) {
          error = "\\x without two hex digits";
          return false;
        }
        out.push_back(static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        i += 2;
        break;
      }
      case '*': {
        if (i >= text.size() || text[i] != '{') {
          error = "\\* without {N}";
          return false;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string_view::npos || close == i + 1) {
          error = "\\*{ without a number and }";
          return false;
        }
        std::size_t count = 0;
        for (std::size_t k = i + 1; k < close; ++k) {
          if (text[k] < '0' || text[k] > '9' || count > MaxRepeat) {
            error = "bad repeat count in \\*{N}";
            return false;
          }
          count = count * 10 + static_cast<std::size_t>(text[k] - '0');
        }
        if (out.empty() || count == 0 || count > MaxRepeat) {
          error = "\\*{N} with nothing to repeat or a bad count";
          return false;
        }
        out.append(count - 1, out.back());
        i = close + 1;
        break;
      }
      default: error = std::string("unknown escape \\") + e; return false;
    }
  }
  return true;
}

inline std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

struct LoadResult {
  std::vector<IniCase> Cases;
  std::string Error;      // the whole table could not be read
  std::size_t Lines = 0;  // case lines seen (not counting the header)
};

// The cases of the table's text `all`, read from `path`, each expecting the
// result in column `expectedColumn` ("recommended", or "wine_result" for
// what Windows' reader as Wine emulates it gives).
inline LoadResult ParseIniCases(const std::string& all, const std::string& path,
                                const std::string& expectedColumn = "recommended") {
  LoadResult result;
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) {
      end = all.size();
    }
    std::string_view line(all.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty()) {
    result.Error = "the test vectors " + path + " are empty";
    return result;
  }

  const std::vector<std::string_view> header = SplitTabs(lines[0]);
  auto column = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) {
        return i;
      }
    }
    return std::nullopt;
  };
  const auto cName = column("case");
  const auto cBytes = column("ini_bytes");
  const auto cSection = column("section");
  const auto cKey = column("key");
  const auto cDefault = column("default");
  const auto cExpected = column(expectedColumn);
  const auto cBasis = column("basis");
  if (!cName || !cBytes || !cSection || !cKey || !cDefault || !cExpected || !cBasis) {
    result.Error = "the header line of " + path + " lacks a needed column";
    return result;
  }

  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty()) {
      continue;
    }
    ++result.Lines;
    IniCase c;
    c.LineNumber = static_cast<int>(n + 1);
    const std::vector<std::string_view> f = SplitTabs(lines[n]);
    if (f.size() != header.size()) {
      c.Name = "line" + std::to_string(c.LineNumber);
      c.Error = "has " + std::to_string(f.size()) + " fields, the header has " + std::to_string(header.size());
      result.Cases.push_back(std::move(c));
      continue;
    }
    c.Name = std::string(f[*cName]);
    c.Basis = std::string(f[*cBasis]);
    std::string error;
    std::string bytes;
    if (f[*cBytes] == "(no file)") {
      c.FileBytes.reset();
    } else if (DecodeEscapes(f[*cBytes], bytes, error)) {
      c.FileBytes = bytes;
    } else {
      c.Error = "ini_bytes: " + error;
    }
    if (c.Error.empty() && !DecodeEscapes(f[*cSection], c.Section, error)) {
      c.Error = "section: " + error;
    }
    if (c.Error.empty() && !DecodeEscapes(f[*cKey], c.Key, error)) {
      c.Error = "key: " + error;
    }
    if (c.Error.empty() && !DecodeEscapes(f[*cDefault], c.DefaultValue, error)) {
      c.Error = "default: " + error;
    }
    if (f[*cExpected] == "(any)") {
      c.Expected.reset();
    } else if (c.Error.empty() && DecodeEscapes(f[*cExpected], bytes, error)) {
      c.Expected = bytes;
    } else if (c.Error.empty()) {
      c.Error = expectedColumn + ": " + error;
    }
    if (c.Name.empty() && c.Error.empty()) {
      c.Error = "has no case name";
    }
    result.Cases.push_back(std::move(c));
  }
  return result;
}

inline LoadResult LoadIniCases(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    LoadResult result;
    result.Error = "cannot open the test vectors " + path;
    return result;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return ParseIniCases(buffer.str(), path);
}

// GoogleTest prints a case by its name and line, not as raw memory.
inline void PrintTo(const IniCase& c, std::ostream* os) { *os << c.Name << " (line " << c.LineNumber << ")"; }

// Shows bytes the way the table writes them, for failure messages.
inline std::string Escape(std::string_view bytes) {
  static const char* const HexDigits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto u = static_cast<unsigned char>(bytes[i]);
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == bytes[i]) {
      ++run;
    }
    if (u == '\\') {
      out += "\\\\";
    } else if (u == '\t') {
      out += "\\t";
    } else if (u == '\n') {
      out += "\\n";
    } else if (u == '\r') {
      out += "\\r";
    } else if (u == 0) {
      out += "\\0";
    } else if (u >= 0x20 && u < 0x7f) {
      out.push_back(static_cast<char>(u));
    } else {
      out += "\\x";
      out.push_back(HexDigits[u >> 4U]);
      out.push_back(HexDigits[u & 0xFU]);
    }
    if (run > 4) {
      out += "\\*{" + std::to_string(run) + "}";
      i += run - 1;
    }
  }
  return out;
}

}  // namespace IniCases
