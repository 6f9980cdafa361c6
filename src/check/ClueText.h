#pragma once
// What both clue file readers (.non and webpbn .xml) take as a clue file's
// text: its limits, so that a bad or hostile file never asks for unbounded
// memory, and its encoding, UTF-8 (ASCII in practice).

#include <cstdint>
#include <string>
#include <string_view>

// A clue file is read whole: at most this many bytes.
inline constexpr uint64_t ClueFileMaxBytes = uint64_t{64} << 20;

// Each side of the grid at most this many cells, and at most
// ClueFileMaxCells cells in all (a 4000 × 3000 photo has 12 million).
inline constexpr int32_t ClueFileMaxSide = 65535;
inline constexpr int32_t ClueFileMaxCells = int32_t{1} << 26;

// Takes the UTF-8 byte order mark that some editors put at the start of a
// text file off `text`. False, with `error` saying why, for a text that
// starts with a UTF-16 byte order mark (what Windows Notepad saves as
// "Unicode"): such a text is not read.
inline bool SkipByteOrderMark(std::string_view& text, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    error = "line 1: the file is UTF-16 text; clue files are read as UTF-8 (or ASCII)";
    return false;
  }
  return true;
}
