#include "platform/wasm/Cp932Table.h"

#include <array>
#include <cstddef>

namespace {

#include "platform/wasm/Cp932Table.inc"

constexpr char16_t InvalidSequenceCharacter = u'\u30FB';

// Every character's form, and each byte's row of pairs (or -1), worked out
// from the tables once, the first time either is asked for.
struct Tables {
  std::array<uint16_t, 0x10000> Forms{};
  std::array<int16_t, 256> PairRow{};

  Tables() {
    for (std::size_t unit = 0; unit < 0x80; ++unit) Forms[unit] = static_cast<uint16_t>(unit);
    // The first form that reads back as a character, single bytes first,
    // then pairs in ascending order; the preferred forms over those.
    for (std::size_t i = 0; i < std::size(SingleBytes); ++i) {
      const char16_t unit = SingleBytes[i];
      if (unit != 0 && Forms[unit] == 0) Forms[unit] = static_cast<uint16_t>(0x80 + i);
    }
    PairRow.fill(-1);
    for (std::size_t row = 0; row < std::size(LeadBytes); ++row) {
      PairRow[LeadBytes[row]] = static_cast<int16_t>(row);
      for (int trail = FirstTrail; trail <= LastTrail; ++trail) {
        const char16_t unit = PairRows[row][trail - FirstTrail];
        if (unit != 0 && Forms[unit] == 0) Forms[unit] = static_cast<uint16_t>(LeadBytes[row] << 8 | trail);
      }
    }
    for (const auto& preferred : PreferredForms) Forms[preferred.Unit] = preferred.Form;
    for (uint16_t& form : Forms) {
      if (form == 0) form = '?';
    }
    Forms[0] = 0;
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

uint16_t Cp932FormOf(char16_t unit) { return GetTables().Forms[unit]; }

std::u16string ReadCp932(std::string_view bytes) {
  const Tables& tables = GetTables();
  std::u16string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      text += static_cast<char16_t>(byte);
      continue;
    }
    if (SingleBytes[byte - 0x80] != 0) {
      text += SingleBytes[byte - 0x80];
      continue;
    }
    const int row = tables.PairRow[byte];
    if (row >= 0 && i + 1 < bytes.size()) {
      const auto trail = static_cast<unsigned char>(bytes[i + 1]);
      const char16_t unit = trail >= FirstTrail && trail <= LastTrail ? PairRows[row][trail - FirstTrail] : char16_t{0};
      if (unit != 0) {
        text += unit;
        ++i;
        continue;
      }
    }
    text += InvalidSequenceCharacter;
  }
  return text;
}
