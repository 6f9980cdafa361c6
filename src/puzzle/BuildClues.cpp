#include "puzzle/BuildClues.h"

#include <bit>
#include <string_view>

#include "settings/PageSettings.h"

// The grid is read once, a row at a time in memory order. Each row is first
// reduced to a bit set of its filled cells, 64 cells to a word; the row's
// runs and the columns' runs then come from where bits change, so the work
// per cell is a compare, and the work per run a few instructions. A picture
// of large areas costs little more than reading it, and a noisy one no
// mispredicted branch per cell.

namespace {

constexpr std::size_t WordBits = 64;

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

void FinishClue(std::u16string& clue) {
  if (clue.empty()) clue = u"&nbsp";
}

template <typename T>
std::vector<T> NewArray(std::size_t count) {
  try {
    return std::vector<T>(count);
  } catch (const std::bad_alloc&) {
    FailOutOfMemory();
  }
}

// Bit x % 64 of word x / 64 is set when cell x is filled (IsFilledCell); the bits
// past the row's end are clear. Eight cells at a time are turned into bytes
// of 0 or 1 and gathered into one byte of bits by a multiplication.
void FilledBits(std::span<const int32_t> row, std::span<uint64_t> words) {
  if (words.size() != (row.size() + WordBits - 1) / WordBits) FailIndex();
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::span<const int32_t> cells = row.subspan(w * WordBits, std::min(WordBits, row.size() - w * WordBits));
    uint8_t filled[WordBits] = {};
    for (std::size_t i = 0; i < cells.size(); ++i) filled[i] = IsFilledCell(cells[i]) ? 1 : 0;
    uint64_t word = 0;
    for (std::size_t byte = 0; byte < WordBits / 8; ++byte) {
      uint64_t eight = 0;
      for (std::size_t i = 0; i < 8; ++i) eight |= uint64_t{filled[byte * 8 + i]} << (8 * i);
      // Byte i of `eight` is 0 or 1; the product gathers them into bits
      // 56 to 63, cell i at bit 56 + i.
      word |= ((eight * 0x0102040810204080u) >> 56) << (byte * 8);
    }
    words[w] = word;
  }
}

// The row's runs, from the positions where a cell differs from the one
// before it (the cell before the row counts as empty): starts and ends
// alternate.
void BuildRowClue(std::span<const uint64_t> words, std::size_t width, std::u16string& clue,
                  std::u16string_view separator) {
  uint64_t carry = 0;  // the last cell of the previous word, in bit 0
  std::size_t start = 0;
  bool inRun = false;
  for (std::size_t w = 0; w < words.size(); ++w) {
    uint64_t changes = words[w] ^ ((words[w] << 1) | carry);
    carry = words[w] >> 63;
    while (changes != 0) {
      const std::size_t x = w * WordBits + static_cast<std::size_t>(std::countr_zero(changes));
      changes &= changes - 1;
      // A run is at most the row's width, an int32_t.
      if (inRun) AppendRun(clue, static_cast<uint32_t>(x - start), separator);
      start = x;
      inRun = !inRun;
    }
  }
  if (inRun) AppendRun(clue, static_cast<uint32_t>(width - start), separator);
  FinishClue(clue);
}

// The columns' runs, from the cells that differ from the cell above: a run
// starts in a filled cell under an empty one (or at the top) and ends at an
// empty cell under a filled one (or at the bottom).
void UpdateColumnClues(std::span<const uint64_t> above, std::span<const uint64_t> row, uint32_t y,
                       std::span<uint32_t> runStarts, std::span<std::u16string> clues, std::u16string_view separator) {
  for (std::size_t w = 0; w < row.size(); ++w) {
    for (uint64_t ends = above[w] & ~row[w]; ends != 0; ends &= ends - 1) {
      const std::size_t x = w * WordBits + static_cast<std::size_t>(std::countr_zero(ends));
      AppendRun(clues[x], y - runStarts[x], separator);
    }
    for (uint64_t starts = row[w] & ~above[w]; starts != 0; starts &= starts - 1) {
      runStarts[w * WordBits + static_cast<std::size_t>(std::countr_zero(starts))] = y;
    }
  }
}

}  // namespace

void BuildClues(const CellGrid& cells, ClueList& rowClues, ClueList& columnClues) {
  const std::size_t width = ToSize(cells.Width);
  const std::size_t words = (width + WordBits - 1) / WordBits;
  ClueList rows = NewArray<std::u16string>(ToSize(cells.Height));
  ClueList columns = NewArray<std::u16string>(width);
  // Rows are counted in 32 bits without a sign: the height is an int32_t,
  // so a run's end, at most the height, cannot wrap.
  std::vector<uint32_t> runStarts = NewArray<uint32_t>(width);
  std::vector<uint64_t> above = NewArray<uint64_t>(words);  // all empty above the top row
  std::vector<uint64_t> current = NewArray<uint64_t>(words);
  const std::u16string_view rowSeparator = PageSettings.SplitRowChar;
  const std::u16string_view columnSeparator = PageSettings.SplitColChar;

  for (int32_t y = 0; y < cells.Height; ++y) {
    FilledBits(GridRow(cells, y), current);
    BuildRowClue(current, width, CheckedAt(rows, y), rowSeparator);
    UpdateColumnClues(above, current, static_cast<uint32_t>(y), runStarts, columns, columnSeparator);
    above.swap(current);
  }
  // Below the bottom row every column is empty.
  const std::vector<uint64_t> belowBottom = NewArray<uint64_t>(words);
  UpdateColumnClues(above, belowBottom, static_cast<uint32_t>(cells.Height), runStarts, columns, columnSeparator);
  for (std::u16string& clue : columns) FinishClue(clue);

  rowClues = std::move(rows);
  columnClues = std::move(columns);
}
