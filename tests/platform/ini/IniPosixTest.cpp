// Tests of the POSIX settings reader against the settings-reader cases
// (ini-cases.tsv), plus cases the table does not hold: very large files,
// broken UTF-16, the cut in unusual places, and a comparison with a plain
// step-by-step reader on many generated files.

#include "platform/posix/IniPosix.h"

#include "platform/ini/IniCaseTable.h"
#include "support/Rng.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using IniCases::Escape;
using IniCases::IniCase;

std::string TablePath() { return IniCasesPath(); }

// The table's cases, or a single failing case when the table cannot be read,
// so that a missing table shows up as a failure and never as zero tests.
std::vector<IniCase> TableCases() {
  IniCases::LoadResult loaded = IniCases::LoadIniCases(TablePath());
  if (!loaded.Error.empty() || loaded.Cases.empty()) {
    IniCase missing;
    missing.Name = "TableNotRead";
    missing.Error = loaded.Error.empty() ? "no cases in " + TablePath() : loaded.Error;
    return {missing};
  }
  return loaded.Cases;
}

std::string CaseTestName(const testing::TestParamInfo<IniCase>& info) {
  std::string name;
  for (const char c : info.param.Name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name.push_back(alnum ? c : '_');
  }
  // Keeps names unique even if the table repeats one.
  return name + "_L" + std::to_string(info.param.LineNumber);
}

std::string RunCase(const IniCase& c) {
  if (!c.FileBytes) {
    return ProfileDefault(c.DefaultValue);
  }
  return ReadProfileValue(*c.FileBytes, c.Section, c.Key, c.DefaultValue);
}

class IniTableTest : public testing::TestWithParam<IniCase> {};

TEST_P(IniTableTest, GivesTheRecommendedResult) {
  const IniCase& c = GetParam();
  ASSERT_TRUE(c.Error.empty()) << "case " << c.Name << " (line " << c.LineNumber << " of " << TablePath()
                               << "): " << c.Error;
  const std::string got = RunCase(c);
  EXPECT_LE(got.size(), ProfileValueMaxBytes) << "case " << c.Name;
  if (c.Expected) {
    EXPECT_EQ(*c.Expected, got) << "case " << c.Name << " (line " << c.LineNumber << "): expected \""
                                << Escape(*c.Expected) << "\", got \"" << Escape(got) << "\"";
  }
  // The reader holds no state between calls.
  EXPECT_EQ(got, RunCase(c)) << "case " << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Table, IniTableTest, testing::ValuesIn(TableCases()), CaseTestName);

TEST(IniTableFile, IsReadWhole) {
  const IniCases::LoadResult loaded = IniCases::LoadIniCases(TablePath());
  ASSERT_TRUE(loaded.Error.empty()) << loaded.Error;
  ASSERT_FALSE(loaded.Cases.empty()) << "no cases in " << TablePath();
  EXPECT_EQ(loaded.Lines, loaded.Cases.size());
  std::set<std::string> names;
  std::size_t open = 0;
  for (const IniCase& c : loaded.Cases) {
    EXPECT_TRUE(c.Error.empty()) << c.Name << ": " << c.Error;
    EXPECT_TRUE(names.insert(c.Name).second) << "case name repeated: " << c.Name;
    if (!c.Expected) {
      ++open;
      EXPECT_EQ("open", c.Basis) << c.Name << " accepts any result but is not marked open";
    }
  }
  // Most rows prescribe a result; a table of open rows only would test nothing.
  EXPECT_LT(open, loaded.Cases.size() / 4);
}

// The escape decoder is itself checked, so that a decoding slip cannot make
// the table tests pass or fail for the wrong reason.
TEST(IniTableFile, EscapesDecode) {
  struct Row {
    std::string_view Text;
    std::string Expected;
  };
  const std::vector<Row> rows = {
      {"", ""},
      {"abc", "abc"},
      {"\\\\", "\\"},
      {"\\t\\n\\r", "\t\n\r"},
      {"a\\0b", std::string("a\0b", 3)},
      {"\\x20\\xfF\\x00", std::string(" \xff\0", 3)},
      {"x\\*{1}", "x"},
      {"x\\*{5}y", "xxxxxy"},
      {"\\x82\\xa0\\*{3}", "\x82\xa0\xa0\xa0"},
      {"\\\\\\*{3}", "\\\\\\"},
  };
  for (const Row& row : rows) {
    std::string out;
    std::string error;
    EXPECT_TRUE(IniCases::DecodeEscapes(row.Text, out, error)) << row.Text << ": " << error;
    EXPECT_EQ(row.Expected, out) << row.Text;
  }
  for (const std::string_view bad :
       {"\\", "\\q", "\\x2", "\\xg0", "\\*{3}", "x\\*{0}", "x\\*{}", "x\\*{3", "x\\*3}", "x\\*{1a}"}) {
    std::string out;
    std::string error;
    EXPECT_FALSE(IniCases::DecodeEscapes(bad, out, error)) << "accepted: " << bad;
  }
}

// ---------------------------------------------------------------------------
// Cases written by hand.

struct HandCase {
  std::string Name;
  std::string File;
  std::string Key;
  std::string DefaultValue;
  std::string Expected;
  std::string Section = "Settings";
};

std::string Bytes(std::string_view s) { return std::string(s); }

// UTF-16LE bytes, with the byte-order mark, of the given code units.
std::string Utf16File(const std::vector<std::uint16_t>& units) {
  std::string out = "\xff\xfe";
  for (const std::uint16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFFU));
    out.push_back(static_cast<char>(u >> 8U));
  }
  return out;
}

std::vector<std::uint16_t> Units(std::string_view ascii) {
  std::vector<std::uint16_t> out;
  for (const char c : ascii) {
    out.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a, const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    out += unit;
  }
  return out;
}

std::vector<HandCase> LargeFileCases() {
  constexpr std::size_t BigBytes = 8U << 20U;  // 8 MiB
  std::string manyKeys = "[Settings]\r\n";
  for (int i = 0; i < 200000; ++i) {
    manyKeys += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  }
  manyKeys += "CellSize=20\r\n";
  std::string manySections = "[Settings]\r\nA=1\r\n";
  for (int i = 0; i < 100000; ++i) {
    manySections += "[Settings]\r\nCellSize=" + std::to_string(i) + "\r\n";
  }
  return {
      {"huge-value-line", "[Settings]\r\nBorderStyle=" + std::string(BigBytes, 'v') + "\r\n", "BorderStyle", "border=1",
       std::string(1023, 'v')},
      {"huge-value-line-no-eol", "[Settings]\r\nBorderStyle=" + std::string(BigBytes, 'v'), "BorderStyle", "border=1",
       std::string(1023, 'v')},
      {"huge-line-before-key", "[Settings]\r\nOther=" + std::string(BigBytes, 'o') + "\r\nCellSize=20\r\n", "CellSize",
       "14", "20"},
      {"huge-line-before-header", std::string(BigBytes, 'j') + "\n[Settings]\nCellSize=20\n", "CellSize", "14", "20"},
      {"huge-header-without-close", "[" + std::string(BigBytes, 'S') + "\r\nCellSize=20\r\n", "CellSize", "14", "14"},
      {"huge-key-without-equals", "[Settings]\r\n" + std::string(BigBytes, 'K') + "\r\nCellSize=20\r\n", "CellSize",
       "14", "20"},
      {"huge-blank-run-around-value",
       "[Settings]\r\nCellSize=" + std::string(BigBytes, ' ') + "20" + std::string(BigBytes, '\t') + "\r\n", "CellSize",
       "14", "20"},
      {"many-keys-before", manyKeys, "CellSize", "14", "20"},
      {"many-repeated-sections", manySections, "CellSize", "14", "14"},
      {"only-nul-bytes", std::string(1U << 20U, '\0'), "CellSize", "14", "14"},
      {"only-nul-bytes-blank-default", std::string(1U << 20U, '\0'), "SplitRowChar", " ", ""},
      {"only-line-ends", Repeat("\r\n\r\r\n\n", 200000), "CellSize", "14", "14"},
      {"only-open-brackets", std::string(1U << 20U, '['), "CellSize", "14", "14"},
      {"only-equals", std::string(1U << 20U, '='), "CellSize", "14", "14"},
      {"only-lead-bytes", std::string(1U << 20U, '\x81'), "CellSize", "14", "14"},
      {"nul-bytes-then-key", std::string(1U << 20U, '\0') + "\r\n[Settings]\r\nCellSize=20", "CellSize", "14", "20"},
      {"utf16-huge",
       Utf16File(Units("[Settings]\r\n") + std::vector<std::uint16_t>(1U << 20U, 0x3042) +
                 Units("\r\nCellSize=20\r\n")),
       "CellSize", "14", "20"},
      {"utf16-huge-unmappable",
       Utf16File(std::vector<std::uint16_t>(1U << 20U, 0x00E9) + Units("\r\n[Settings]\r\nCellSize=") +
                 std::vector<std::uint16_t>(1U << 20U, 0x2764)),
       "CellSize", "14", std::string(1023, '?')},
  };
}

std::vector<HandCase> CutCases() {
  const std::string a = "\x82\xa0";  // HIRAGANA LETTER A
  return {
      {"nul-after-limit", "[Settings]\r\nBorderStyle=" + std::string(1100, 'x') + std::string(1, '\0') + "y\r\n",
       "BorderStyle", "border=1", std::string(1023, 'x')},
      {"nul-before-limit",
       "[Settings]\r\nBorderStyle=" + std::string(500, 'x') + std::string(1, '\0') + std::string(1000, 'y') + "\r\n",
       "BorderStyle", "border=1", std::string(500, 'x')},
      {"nul-makes-quotes-unmatched", "[Settings]\r\nSplitRowChar=\"a" + std::string(1, '\0') + "\"\r\n", "SplitRowChar",
       " ", "\"a"},
      {"quoted-blanks-cut-kept", "[Settings]\r\nSplitRowChar=\"" + std::string(2000, ' ') + "\"\r\n", "SplitRowChar",
       " ", std::string(1023, ' ')},
      {"quoted-1024-inner", "[Settings]\r\nBorderStyle='" + std::string(1024, 'x') + "'\r\n", "BorderStyle", "border=1",
       std::string(1023, 'x')},
      {"lead-with-bad-trail-at-limit", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\x81 yy\r\n",
       "BorderStyle", "border=1", std::string(1022, 'x')},
      {"lead-at-limit-trail-is-quote", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\x81\"\"\r\n",
       "BorderStyle", "border=1", std::string(1022, 'x')},
      {"half-width-kana-not-lead", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\xb1\xb2\r\n",
       "BorderStyle", "border=1", std::string(1022, 'x') + "\xb1"},
      {"lead-e0-range", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\xe0\x40\r\n", "BorderStyle",
       "border=1", std::string(1022, 'x')},
      {"lead-fc-range", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\xfc\x40\r\n", "BorderStyle",
       "border=1", std::string(1022, 'x')},
      {"not-lead-a0", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\xa0\x40\r\n", "BorderStyle", "border=1",
       std::string(1022, 'x') + "\xa0"},
      {"not-lead-fd", "[Settings]\r\nBorderStyle=" + std::string(1022, 'x') + "\xfd\x40\r\n", "BorderStyle", "border=1",
       std::string(1022, 'x') + "\xfd"},
      {"odd-then-doubles", "[Settings]\r\nBorderStyle=x" + Repeat(a, 700) + "\r\n", "BorderStyle", "border=1",
       "x" + Repeat(a, 511)},
      {"lone-lead-short-value-kept", "[Settings]\r\nSplitRowChar=\x82\r\n", "SplitRowChar", " ", "\x82"},
      {"default-cut-whole-chars", "[Settings]\r\n", "BorderStyle", std::string(1022, 'd') + a + "  ",
       std::string(1022, 'd')},
      {"default-doubles-600", "", "BorderStyle", Repeat(a, 600), Repeat(a, 511)},
      {"default-blanks-after-limit", "", "BorderStyle", std::string(1023, 'd') + "   ", std::string(1023, 'd')},
      {"default-blanks-across-limit", "", "BorderStyle", std::string(1020, 'd') + std::string(10, ' ') + "e",
       std::string(1020, 'd') + "   "},
  };
}

std::vector<HandCase> Utf16Cases() {
  const auto settings = Units("[Settings]\r\nSplitRowChar=");
  const auto end = Units("\r\n");
  return {
      {"utf16-hiragana", Utf16File(settings + std::vector<std::uint16_t>{0x3042, 0x3044} + end), "SplitRowChar", " ",
       "\x82\xa0\x82\xa2"},
      // Characters whose CP932 form differs from plain Shift_JIS, or that
      // exist only in CP932 (NEC and IBM extensions).
      {"utf16-cp932-only-forms",
       Utf16File(settings +
                 std::vector<std::uint16_t>{0x3001, 0x2460, 0x2170, 0xFF5E, 0x2225, 0xFF0D, 0xFFE0, 0xFFE2, 0x2252} +
                 end),
       "SplitRowChar", " ", "\x81\x41\x87\x40\xfa\x40\x81\x60\x81\x61\x81\x7c\x81\x91\x81\xca\x81\xe0"},
      {"utf16-halfwidth-kana", Utf16File(settings + std::vector<std::uint16_t>{0xFF71} + end), "SplitRowChar", " ",
       "\xb1"},
      {"utf16-trail-5c", Utf16File(settings + std::vector<std::uint16_t>{0x30BD} + end), "SplitRowChar", " ", "\x83\\"},
      {"utf16-lone-high-surrogate",
       Utf16File(settings + Units("a") + std::vector<std::uint16_t>{0xD800} + Units("b") + end), "SplitRowChar", " ",
       "a?b"},
      {"utf16-lone-low-surrogate",
       Utf16File(settings + Units("a") + std::vector<std::uint16_t>{0xDC00} + Units("b") + end), "SplitRowChar", " ",
       "a?b"},
      {"utf16-two-high-surrogates", Utf16File(settings + std::vector<std::uint16_t>{0xD800, 0xD801} + end),
       "SplitRowChar", " ", "??"},
      {"utf16-surrogate-pair-one-char", Utf16File(settings + std::vector<std::uint16_t>{0xD83D, 0xDE00} + end),
       "SplitRowChar", " ", "?"},
      {"utf16-high-surrogate-at-eof", Utf16File(settings + Units("a") + std::vector<std::uint16_t>{0xD800}),
       "SplitRowChar", " ", "a?"},
      {"utf16-odd-last-byte", Utf16File(settings + Units("ab")) + "A", "SplitRowChar", " ", "ab"},
      {"utf16-odd-byte-only", "\xff\xfe\x41", "CellSize", "14", "14"},
      {"utf16-nul-in-value", Utf16File(settings + Units("ab") + std::vector<std::uint16_t>{0} + Units("cd") + end),
       "SplitRowChar", " ", "ab"},
      {"utf16-cr-only", Utf16File(Units("[Settings]\rA=1\rCellSize=20\rB=2\r")), "CellSize", "14", "20"},
      {"utf16-unmappable-everywhere",
       Utf16File(std::vector<std::uint16_t>(5000, 0x00E9) + Units("\r\n[Settings]\r\nCellSize=") +
                 std::vector<std::uint16_t>(3000, 0x2764) + end),
       "CellSize", "14", std::string(1023, '?')},
      {"utf16-cut-whole-chars", Utf16File(settings + Units("x") + std::vector<std::uint16_t>(600, 0x3042) + end),
       "SplitRowChar", " ", "x" + Repeat("\x82\xa0", 511)},
      {"utf16-quotes-and-blanks",
       Utf16File(settings + Units("  \" ") + std::vector<std::uint16_t>{0x3001} + Units(" \"\t") + end), "SplitRowChar",
       " ", " \x81\x41 "},
      {"utf16-ideographic-space-not-blank", Utf16File(settings + std::vector<std::uint16_t>{0x3000} + Units("x") + end),
       "SplitRowChar", " ", "\x81\x40x"},
      {"ff-alone-not-a-bom", "\xff[Settings]\r\nCellSize=20\r\n", "CellSize", "14", "14"},
      {"fe-ff-is-text", "\xfe\xff\r\n[Settings]\r\nCellSize=20\r\n", "CellSize", "14", "20"},
  };
}

std::vector<HandCase> NameCases() {
  return {
      {"other-section-asked", "[Other]\r\nK=1\r\n[Settings]\r\nK=2\r\n", "K", "d", "1", "Other"},
      {"empty-section-name", "[ ]\r\nK=1\r\n", "K", "d", "1", ""},
      {"section-asked-with-blanks", "[Settings]\r\nK=1\r\n", "K", "d", "d", " Settings"},
      {"section-asked-cut-at-nul", "[Settings]\r\nK=1\r\n", "K", "d", "1", Bytes(std::string_view("Settings\0x", 10))},
      {"key-asked-cut-at-nul", "[Settings]\r\nCellSize=20\r\n", Bytes(std::string_view("CellSize\0x", 10)), "14", "20"},
      {"default-cut-at-nul", "[Settings]\r\n", "K", Bytes(std::string_view("ab \0cd", 6)), "ab"},
      {"double-byte-key-same",
       "[Settings]\r\n\x82"
       "A=1\r\n",
       "\x82"
       "A",
       "d", "1"},
      {"double-byte-key-trail-not-folded",
       "[Settings]\r\n\x82"
       "a=1\r\n",
       "\x82"
       "A",
       "d", "d"},
      {"double-byte-key-lead-then-ascii",
       "[Settings]\r\n\x82"
       "aB=1\r\n",
       "\x82"
       "ab",
       "d", "1"},
      {"double-byte-section-trail-not-folded", "[\x83S]\r\nK=1\r\n", "K", "d", "d", "\x83s"},
      {"double-byte-section-same", "[\x83S]\r\nK=1\r\n", "K", "d", "1", "\x83S"},
      {"key-with-trailing-blank-asked", "[Settings]\r\nK=1\r\n", "K ", "d", "d"},
      {"key-line-only-blanks-before-eq", "[Settings]\r\n \t=1\r\nK=2\r\n", "K", "d", "2"},
      {"non-ascii-letters-not-folded", "[Settings]\r\n\xc0=1\r\n", "\xe0", "d", "d"},
      {"value-lone-single-quote", "[Settings]\r\nSplitRowChar='\r\n", "SplitRowChar", " ", "'"},
      {"header-at-eof-no-eol", "[Settings]", "CellSize", "14", "14"},
      {"header-only-open-bracket", "[\r\nCellSize=20\r\n", "CellSize", "14", "14"},
      {"header-empty-brackets-ends-section", "[Settings]\r\n[]\r\nCellSize=20\r\n", "CellSize", "14", "14"},
      {"comment-line-ends-nothing", "[Settings]\r\n;[Other]\r\nCellSize=20\r\n", "CellSize", "14", "20"},
      {"section-in-key-line-not-header", "[Settings]\r\nx[Other]\r\nCellSize=20\r\n", "CellSize", "14", "20"},
      {"cr-inside-value-ends-it", "[Settings]\r\nCellSize=2\r0\r\n", "CellSize", "14", "2"},
      {"lead-before-cr-does-not-swallow-it", "[Settings]\r\nA=\x82\rCellSize=20\r\n", "CellSize", "14", "20"},
  };
}

// What this reader answers for the table's open rows, where no rule is
// prescribed: files that are not CP932 are taken byte for byte, broken CP932
// stays as it is, and a UTF-16 character without a CP932 form becomes '?'.
std::vector<HandCase> OpenRowAnswers() {
  const auto settings = Units("[Settings]\r\nSplitRowChar=");
  return {
      {"bom-utf8-japanese-value", "\xef\xbb\xbf\r\n[Settings]\r\nSplitRowChar=\xe3\x80\x81\r\n", "SplitRowChar", " ",
       "\xe3\x80\x81"},
      {"bom-utf16le-unmappable", Utf16File(settings + std::vector<std::uint16_t>{0x00E9, 0x2764} + Units("\r\n")),
       "SplitRowChar", " ", "??"},
      {"sjis-lone-lead-value", "[Settings]\r\nSplitRowChar=a\x82\r\n", "SplitRowChar", " ", "a\x82"},
      {"sjis-invalid-trail", "[Settings]\r\nSplitRowChar=\x81 x\r\n", "SplitRowChar", " ", "\x81 x"},
  };
}

void RunHandCases(const std::vector<HandCase>& cases) {
  for (const HandCase& c : cases) {
    const std::string got = ReadProfileValue(c.File, c.Section, c.Key, c.DefaultValue);
    EXPECT_LE(got.size(), ProfileValueMaxBytes) << "case " << c.Name;
    EXPECT_EQ(c.Expected, got) << "case " << c.Name << ": expected \"" << Escape(c.Expected) << "\", got \""
                               << Escape(got) << "\"";
  }
}

TEST(IniPosix, LargeFiles) { RunHandCases(LargeFileCases()); }
TEST(IniPosix, Cut) { RunHandCases(CutCases()); }
TEST(IniPosix, Utf16) { RunHandCases(Utf16Cases()); }
TEST(IniPosix, NamesAndLines) { RunHandCases(NameCases()); }
TEST(IniPosix, OpenRowAnswers) { RunHandCases(OpenRowAnswers()); }

TEST(IniPosix, ProfileDefaultEqualsMissingKey) {
  // A missing file and a file without the key give the same default.
  const std::vector<std::string> defaults = {
      "",
      " ",
      "  ",
      "x",
      " x ",
      "x\t",
      "\t ",
      "'x'",
      "\"x\"",
      std::string(1500, 'd'),
      std::string(1022, 'd') + "\x82\xa0",
      std::string(1021, 'd') + "\x82\xa0 ",
      std::string(2000, ' '),
      Bytes(std::string_view("\0abc", 4)),
  };
  for (const std::string& d : defaults) {
    EXPECT_EQ(ProfileDefault(d), ReadProfileValue("[Settings]\r\n", "Settings", "K", d))
        << "default \"" << Escape(d) << "\"";
    EXPECT_EQ(ProfileDefault(d), ReadProfileValue("", "Settings", "K", d)) << "default \"" << Escape(d) << "\"";
  }
}

// ---------------------------------------------------------------------------
// Comparison with a plain reader that follows the reading rules one step at a
// time (a list of lines, then a search), on many small generated files. Only
// files without the UTF-16 byte-order mark: the conversion has its own tests.

const std::string BlankBytes = std::string(" \t\v\f\x1a");

std::string StripBlanks(std::string s, bool front, bool back) {
  if (back) {
    while (!s.empty() && BlankBytes.find(s.back()) != std::string::npos) {
      s.pop_back();
    }
  }
  if (front) {
    std::size_t i = 0;
    while (i < s.size() && BlankBytes.find(s[i]) != std::string::npos) {
      ++i;
    }
    s.erase(0, i);
  }
  return s;
}

bool SameFolded(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    const bool afterLead = i > 0 && [&] {
      // Is a[i] the trail byte of a double-byte character?
      std::size_t k = 0;
      while (k < i) {
        const auto u = static_cast<unsigned char>(a[k]);
        k += ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) ? 2 : 1;
      }
      return k > i;
    }();
    if (afterLead ? a[i] != b[i] : fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

std::string PlainCut(std::string v) {
  std::size_t keep = 0;
  std::size_t i = 0;
  while (i < v.size()) {
    const auto u = static_cast<unsigned char>(v[i]);
    const std::size_t len = ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) ? 2 : 1;
    if (i + len > 1023) {
      break;
    }
    i += len;
    keep = std::min(i, v.size());
  }
  return v.size() <= 1023 ? v : v.substr(0, keep);
}

std::string PlainDefault(std::string d) {
  d = d.substr(0, d.find('\0'));
  while (!d.empty() && d.back() == ' ') {
    d.pop_back();
  }
  return PlainCut(d);
}

std::string PlainRead(const std::string& data, std::string_view section, std::string_view key,
                      const std::string& dflt) {
  std::vector<std::string> lines(1);
  for (const char c : data) {
    if (c == '\r' || c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  enum { BeforeSection, InSection } state = BeforeSection;
  for (std::string line : lines) {
    line = StripBlanks(line, true, true);
    if (line.empty()) {
      continue;
    }
    if (line[0] == '[') {
      if (state == InSection) {
        break;
      }
      const std::size_t close = line.find(']');
      const std::string name =
          StripBlanks(close == std::string::npos ? line.substr(1) : line.substr(1, close - 1), true, true);
      if (SameFolded(name, section)) {
        state = InSection;
      }
      continue;
    }
    if (state != InSection || line[0] == ';') {
      continue;
    }
    const std::size_t eq = line.find('=');
    const std::string name = StripBlanks(eq == std::string::npos ? line : line.substr(0, eq), false, true);
    if (!SameFolded(name, key)) {
      continue;
    }
    if (eq == std::string::npos) {
      break;
    }
    std::string v = StripBlanks(line.substr(eq + 1), true, false);
    v = v.substr(0, v.find('\0'));
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
      v = v.substr(1, v.size() - 2);
    }
    return PlainCut(v);
  }
  return PlainDefault(dflt);
}

TEST(IniPosix, AgreesWithPlainReaderOnGeneratedFiles) {
  // Pieces that make the interesting lines likely to appear.
  const std::vector<std::string> pieces = {
      "[",
      "]",
      "=",
      ";",
      "\"",
      "'",
      " ",
      "\t",
      "\v",
      "\f",
      "\x1a",
      "\r",
      "\n",
      "\r\n",
      std::string(1, '\0'),
      "Settings",
      "SETTINGS",
      "[Settings]",
      "[settings]\r\n",
      "[Other]\r\n",
      "K",
      "k",
      "K=",
      "k = ",
      "v",
      "\x82",
      "\x82\xa0",
      "\x83]",
      "\x81[",
      "\x82k",
      "\x82K",
      "\xb1",
      "\xff",
      std::string(300, 'x'),
      std::string(400, '\x82'),
      std::string(200, ' '),
      "\"" + std::string(1030, 'q') + "\"",
  };
  const std::vector<std::string> keys = {"K", "k", "\x82K", ";K", ""};
  const std::vector<std::string> defaults = {
      "d", " ", "d  ", "'d'", std::string(1030, 'z'), std::string(1022, 'z') + "\x82\xa0"};
  Rng rng(12345U);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng()) % n; };
  int mismatches = 0;
  for (int n = 0; n < 20000 && mismatches < 10; ++n) {
    std::string file;
    const std::size_t count = below(24);
    for (std::size_t i = 0; i < count; ++i) {
      file += pieces[below(pieces.size())];
    }
    if (file.size() >= 2 && file[0] == '\xff' && file[1] == '\xfe') {
      continue;
    }
    const std::string& key = keys[below(keys.size())];
    const std::string& dflt = defaults[below(defaults.size())];
    const std::string expected = PlainRead(file, "Settings", key, dflt);
    const std::string got = ReadProfileValue(file, "Settings", key, dflt);
    if (expected != got) {
      ++mismatches;
      ADD_FAILURE() << "file \"" << Escape(file) << "\" key \"" << Escape(key) << "\" default \"" << Escape(dflt)
                    << "\": expected \"" << Escape(expected) << "\", got \"" << Escape(got) << "\"";
    }
  }
}

}  // namespace
