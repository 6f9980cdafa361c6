#include "puzzle/BuildClues.h"

#include <charconv>

#include "settings/PageSettings.h"

namespace {

// Appends run length `run` to `clue`, with `separator` before it unless it
// is the clue's first number.
void AppendRun(std::u16string& clue, int32_t run, const std::u16string& separator) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, run);
  if (error != std::errc()) FailOverflow();
  if (!clue.empty()) clue += separator;
  for (const char* digit = digits; digit != end; ++digit) clue += static_cast<char16_t>(*digit);
}

void FinishClue(std::u16string& clue, int32_t run, const std::u16string& separator) {
  if (run > 0) AppendRun(clue, run, separator);
  if (clue.empty()) clue = u"&nbsp";
}

ClueList NewClueList(int32_t count) {
  ClueList clues;
  try {
    clues.resize(ToSize(count));
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  return clues;
}

}  // namespace

void BuildClues(const CellGrid& cells, ClueList& rowClues, ClueList& columnClues) {
  ClueList rows = NewClueList(cells.Height);
  ClueList columns = NewClueList(cells.Width);
  const std::u16string& rowSeparator = PageSettings.SplitRowChar;
  const std::u16string& columnSeparator = PageSettings.SplitColChar;

  // Rows, each walked left to right.
  for (int32_t y = 0; y < cells.Height; ++y) {
    const std::span<const int32_t> row = GridRow(cells, y);
    std::u16string& clue = CheckedAt(rows, y);
    int32_t run = 0;
    for (const int32_t cell : row) {
      if (cell == 1) {
        run = CheckedAdd(run, 1);
      } else if (run > 0) {
        AppendRun(clue, run, rowSeparator);
        run = 0;
      }
    }
    FinishClue(clue, run, rowSeparator);
  }

  // Columns, all walked top to bottom at once, one run counter per column,
  // so the grid is read in the order it lies in memory.
  std::vector<int32_t> runs(columns.size(), 0);
  for (int32_t y = 0; y < cells.Height; ++y) {
    const std::span<const int32_t> row = GridRow(cells, y);
    for (std::size_t x = 0; x < row.size(); ++x) {
      if (row[x] == 1) {
        runs[x] = CheckedAdd(runs[x], 1);
      } else if (runs[x] > 0) {
        AppendRun(columns[x], runs[x], columnSeparator);
        runs[x] = 0;
      }
    }
  }
  for (std::size_t x = 0; x < columns.size(); ++x) FinishClue(columns[x], runs[x], columnSeparator);

  rowClues = std::move(rows);
  columnClues = std::move(columns);
}
