// Writes src/platform/wasm/Cp932Table.inc, the code page 932 tables of the
// WebAssembly side, from the POSIX side's own conversions (EncodeCp932 and
// FromAnsi, on the C library's iconv): the browser has no iconv that knows
// the code page, so the WebAssembly side carries what the native program
// does, character by character. Cp932TableTest checks every character and
// byte pair of the result against the POSIX side again.
//
//   velmora_write_cp932_table > src/platform/wasm/Cp932Table.inc
//
// Reading: a byte below 0x80 is ASCII. Above it, a byte is either a
// character alone (SingleBytes) or, followed by a second byte, one of a
// pair (PairRows); anything else is not code page 932 text. Writing: each
// character takes the first form that reads back as it (single bytes, then
// pairs in ascending order), except those in PreferredForms, where the
// native program writes another form (of two that read the same) or has a
// form no byte sequence reads back as, or writes "?" for a character it
// reads.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/FailRun.h"
#include "platform/Platform.h"
#include "platform/posix/Cp932Posix.h"

namespace {

constexpr int FirstTrail = 0x40;
constexpr int LastTrail = 0xFC;

// The character `bytes` reads as, when they are exactly one: 0 otherwise.
char16_t ReadOne(const std::string& bytes) {
  const std::u16string text = FromAnsi(bytes);
  if (text.size() != 1 || text[0] == u'\u30FB') return 0;
  return text[0];
}

[[noreturn]] void Fail(const char* what, int a, int b) {
  std::fprintf(stderr, "velmora_write_cp932_table: %s (%02X %02X)\n", what, a, b);
  std::exit(1);
}

}  // namespace

int main() {
  SetRunEnding({EndRunWithReport, DescribeSystemError});
  // U+30FB is also a character of the code page (0x81 0x45): found by its
  // form below, not as a failure.
  if (EncodeCp932(u"\u30FB") != "\x81\x45") Fail("U+30FB is not 81 45", 0, 0);

  char16_t single[128] = {};
  for (int byte = 0x80; byte <= 0xFF; ++byte) single[byte - 0x80] = ReadOne(std::string(1, static_cast<char>(byte)));

  std::vector<int> leads;
  std::map<int, std::vector<char16_t>> rows;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    if (single[lead - 0x80] != 0) continue;
    std::vector<char16_t> row(LastTrail - FirstTrail + 1, 0);
    bool any = false;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string text = FromAnsi(pair);
      if (text.size() != 1) continue;
      const char16_t unit = text[0];
      if (unit == u'\u30FB' && pair != "\x81\x45") continue;
      if (trail < FirstTrail || trail > LastTrail) Fail("a pair outside the trail bytes 40-FC", lead, trail);
      row[static_cast<std::size_t>(trail - FirstTrail)] = unit;
      any = true;
    }
    if (any) {
      leads.push_back(lead);
      rows[lead] = row;
    }
  }

  // The first form that reads back as each character.
  std::vector<uint16_t> derived(0x10000, 0);
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char16_t unit = single[byte - 0x80];
    if (unit != 0 && derived[unit] == 0) derived[unit] = static_cast<uint16_t>(byte);
  }
  for (const int lead : leads) {
    for (int trail = FirstTrail; trail <= LastTrail; ++trail) {
      const char16_t unit = rows[lead][static_cast<std::size_t>(trail - FirstTrail)];
      if (unit != 0 && derived[unit] == 0) derived[unit] = static_cast<uint16_t>(lead << 8 | trail);
    }
  }
  std::vector<std::pair<char16_t, uint16_t>> preferred;
  for (uint32_t unit = 0x80; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const std::string bytes = EncodeCp932(std::u16string(1, static_cast<char16_t>(unit)));
    uint16_t form = 0;
    if (bytes.size() == 1) {
      form = static_cast<uint8_t>(bytes[0]);
    } else if (bytes.size() == 2) {
      form = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 | static_cast<uint8_t>(bytes[1]));
    } else {
      Fail("a character of more than two bytes", static_cast<int>(unit >> 8), static_cast<int>(unit & 0xFF));
    }
    const uint16_t expected = derived[unit] != 0 ? derived[unit] : uint16_t{'?'};
    if (form != expected) preferred.emplace_back(static_cast<char16_t>(unit), form);
  }

  std::printf("// Code page 932 as the POSIX side converts it, for the WebAssembly side\n");
  std::printf("// (Cp932Table.cpp). Written by velmora_write_cp932_table\n");
  std::printf("// (tests/web/WriteCp932Table.cpp), which says how to read it; do not edit.\n\n");
  std::printf("// The character of each byte 0x80 to 0xFF read alone; 0 for none.\n");
  std::printf("constexpr char16_t SingleBytes[128] = {");
  for (int i = 0; i < 128; ++i) std::printf("%s0x%04X,", i % 12 == 0 ? "\n    " : " ", single[i]);
  std::printf("\n};\n\n");
  std::printf("// The lead bytes of pairs, ascending, and for each the character of the\n");
  std::printf("// pair with every trail byte 0x%02X to 0x%02X; 0 for none.\n", FirstTrail, LastTrail);
  std::printf("constexpr int FirstTrail = 0x%02X;\nconstexpr int LastTrail = 0x%02X;\n", FirstTrail, LastTrail);
  std::printf("constexpr unsigned char LeadBytes[%zu] = {", leads.size());
  for (std::size_t i = 0; i < leads.size(); ++i) std::printf("%s0x%02X,", i % 12 == 0 ? "\n    " : " ", leads[i]);
  std::printf("\n};\n");
  std::printf("constexpr char16_t PairRows[%zu][%d] = {\n", leads.size(), LastTrail - FirstTrail + 1);
  for (const int lead : leads) {
    std::printf("    // 0x%02X\n    {", lead);
    const std::vector<char16_t>& row = rows[lead];
    for (std::size_t i = 0; i < row.size(); ++i) std::printf("%s0x%04X,", i % 12 == 0 ? "\n        " : " ", row[i]);
    std::printf("\n    },\n");
  }
  std::printf("};\n\n");
  std::printf("// Where the form written differs from the first form read back as the\n");
  std::printf("// character: {character, form}, the form 0x3F (\"?\") for none.\n");
  std::printf("constexpr struct {\n  char16_t Unit;\n  uint16_t Form;\n} PreferredForms[%zu] = {", preferred.size());
  for (std::size_t i = 0; i < preferred.size(); ++i) {
    std::printf("%s{0x%04X, 0x%04X},", i % 6 == 0 ? "\n    " : " ", preferred[i].first, preferred[i].second);
  }
  std::printf("\n};\n");
  return 0;
}
