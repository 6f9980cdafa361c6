#include "puzzle/BuildClues.h"

#include <algorithm>
#include <string_view>

#include "settings/PageSettings.h"

namespace {

// Appends run length `run` (> 0) to `clue`, with `separator` before it unless
// it is the clue's first number. The digits are made in a small buffer and
// appended at once.
void AppendRun(std::u16string& clue, uint32_t run, std::u16string_view separator) {
  char16_t digits[10];  // 2^32 - 1 has ten digits
  std::size_t first = std::size(digits);
  do {
    digits[--first] = static_cast<char16_t>(u'0' + run % 10);
    run /= 10;
  } while (run != 0);
  if (!clue.empty()) clue.append(separator);
  clue.append(digits + first, std::size(digits) - first);
}

void FinishClue(std::u16string& clue, uint32_t run, std::u16string_view separator) {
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

// Both walks take a line in blocks. Most blocks of a picture are all filled
// or all empty, or end no run, and those are dealt with by loops without a
// branch, which the compiler turns into vector code; only a block where
// something changes goes cell by cell.
constexpr std::size_t Block = 32;

uint32_t CountFilled(std::span<const int32_t> cells) {
  uint32_t filled = 0;
  for (const int32_t cell : cells) filled += cell == 1 ? 1u : 0u;
  return filled;
}

// One row, left to right. A run is at most the row's width, an int32_t, so
// the unsigned counter cannot wrap.
void BuildRowClue(std::span<const int32_t> row, std::u16string& clue, std::u16string_view separator) {
  uint32_t run = 0;
  for (std::size_t x = 0; x < row.size(); x += Block) {
    const std::span<const int32_t> block = row.subspan(x, std::min(Block, row.size() - x));
    const uint32_t filled = CountFilled(block);
    if (filled == block.size()) {
      run += filled;
    } else if (filled == 0) {
      if (run != 0) AppendRun(clue, run, separator);
      run = 0;
    } else {
      for (const int32_t cell : block) {
        if (cell == 1) {
          ++run;
        } else if (run != 0) {
          AppendRun(clue, run, separator);
          run = 0;
        }
      }
    }
  }
  FinishClue(clue, run, separator);
}

// Columns are walked top to bottom all at once, one run counter per column,
// so the grid is read in the order it lies in memory. A run is at most the
// grid's height, an int32_t, so counting one past it cannot wrap.
bool EndsARun(std::span<const int32_t> cells, std::span<const uint32_t> runs) {
  uint32_t ending = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) ending |= runs[i] & (cells[i] == 1 ? 0u : ~0u);
  return ending != 0;
}

void ExtendRuns(std::span<const int32_t> cells, std::span<uint32_t> runs) {
  for (std::size_t i = 0; i < cells.size(); ++i) runs[i] = (runs[i] + 1) & (cells[i] == 1 ? ~0u : 0u);
}

void ExtendOrEndRuns(std::span<const int32_t> cells, std::span<uint32_t> runs, std::span<std::u16string> clues,
                     std::u16string_view separator) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] == 1) {
      ++runs[i];
    } else if (runs[i] != 0) {
      AppendRun(clues[i], runs[i], separator);
      runs[i] = 0;
    }
  }
}

void BuildColumnClues(const CellGrid& cells, ClueList& clues, std::u16string_view separator) {
  std::vector<uint32_t> runs;
  try {
    runs.assign(clues.size(), 0);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
  const std::span<uint32_t> allRuns(runs);
  const std::span<std::u16string> allClues(clues);
  for (int32_t y = 0; y < cells.Height; ++y) {
    const std::span<const int32_t> row = GridRow(cells, y);
    if (row.size() != allRuns.size()) FailIndex();
    for (std::size_t x = 0; x < row.size(); x += Block) {
      const std::size_t count = std::min(Block, row.size() - x);
      const std::span<const int32_t> block = row.subspan(x, count);
      if (EndsARun(block, allRuns.subspan(x, count))) {
        ExtendOrEndRuns(block, allRuns.subspan(x, count), allClues.subspan(x, count), separator);
      } else {
        ExtendRuns(block, allRuns.subspan(x, count));
      }
    }
  }
  for (std::size_t x = 0; x < clues.size(); ++x) FinishClue(clues[x], runs[x], separator);
}

}  // namespace

void BuildClues(const CellGrid& cells, ClueList& rowClues, ClueList& columnClues) {
  ClueList rows = NewClueList(cells.Height);
  ClueList columns = NewClueList(cells.Width);
  for (int32_t y = 0; y < cells.Height; ++y) {
    BuildRowClue(GridRow(cells, y), CheckedAt(rows, y), PageSettings.SplitRowChar);
  }
  BuildColumnClues(cells, columns, PageSettings.SplitColChar);
  rowClues = std::move(rows);
  columnClues = std::move(columns);
}
