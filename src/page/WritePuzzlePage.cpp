#include "page/WritePuzzlePage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "platform/Platform.h"
#include "settings/PageSettings.h"

namespace {

// The page is assembled in a large buffer and handed to the file in big
// blocks. The code page is stateless, so converting each piece of a line on
// its own gives the same bytes as converting the whole line: every setting
// and clue is converted once, and the lines are put together from bytes.

struct PageOutput {
  PageFile* File = nullptr;
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;
};

constexpr std::size_t PageBufferCapacity = std::size_t{1} << 20;

void Flush(PageOutput& out) {
  if (out.Used > 0) WritePageBytes(out.File, out.Buffer.get(), out.Used);
  out.Used = 0;
}

void Put(PageOutput& out, std::string_view bytes) {
  if (PageBufferCapacity - out.Used < bytes.size()) {
    Flush(out);
    if (bytes.size() > PageBufferCapacity) {
      WritePageBytes(out.File, bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(out.Buffer.get() + out.Used, bytes.data(), bytes.size());
  out.Used += bytes.size();
}

// The line ending of every line, the last one included.
constexpr std::string_view LineEnd = "\r\n";

// The fixed ends of the table's lines.
constexpr std::string_view ColumnClueEnd = "</td>";
constexpr std::string_view RowClueEnd = "</TD>";
constexpr std::string_view RowEnd = "</TR>";
constexpr std::string_view TableEnd = "</TABLE><P>";

// The cell line of the puzzle table; a row's blank cells are written in
// blocks of many lines at once.
constexpr std::string_view BlankCell = "<TD>&nbsp</TD>\r\n";
constexpr std::size_t BlankCellsPerBlock = 4096;

// Every piece of the page that depends on the settings or the clues, already
// in the ANSI code page.
struct EncodedPieces {
  std::string TableStart;   // <TABLE border=1>
  std::string CornerLine;   // <TR><TD>　</TD>
  std::string HeaderStart;  // <TD valign="bottom" align="center" width="14">
  std::string RowStart;     // <TR height="14"><TD align="right">
  std::string FillCell;     // <TD bgcolor="#000000">　</TD>
  std::string EmptyCell;    // <TD bgcolor="#FFFFFF">　</TD>
  std::string BlankCells;   // BlankCellsPerBlock blank cell lines
  std::vector<std::string> ColumnClues;
  std::vector<std::string> RowClues;
};

std::vector<std::string> EncodeClues(const ClueList& clues) {
  std::vector<std::string> encoded;
  encoded.reserve(clues.size());
  for (const std::u16string& clue : clues) encoded.push_back(ToAnsi(clue));
  return encoded;
}

EncodedPieces EncodePieces(const ClueList& rowClues, const ClueList& columnClues) {
  // U+3000, the full-width space of the corner cell and of every colour cell.
  const std::u16string wideSpace = u"\u3000";
  EncodedPieces pieces;
  pieces.TableStart = ToAnsi(u"<TABLE " + PageSettings.BorderStyle + u">");
  pieces.CornerLine = ToAnsi(u"<TR><TD>" + wideSpace + u"</TD>");
  pieces.HeaderStart = ToAnsi(u"<TD valign=\"bottom\" align=\"center\" width=\"" + PageSettings.CellSize + u"\">");
  pieces.RowStart = ToAnsi(u"<TR height=\"" + PageSettings.CellSize + u"\"><TD align=\"right\">");
  pieces.FillCell = ToAnsi(u"<TD bgcolor=\"" + PageSettings.FillColor + u"\">" + wideSpace + u"</TD>");
  pieces.FillCell += LineEnd;
  pieces.EmptyCell = ToAnsi(u"<TD bgcolor=\"" + PageSettings.EmptyColor + u"\">" + wideSpace + u"</TD>");
  pieces.EmptyCell += LineEnd;
  for (std::size_t i = 0; i < BlankCellsPerBlock; ++i) pieces.BlankCells += BlankCell;
  pieces.ColumnClues = EncodeClues(columnClues);
  pieces.RowClues = EncodeClues(rowClues);
  return pieces;
}

// The colour cells of a solution row. When both cell lines have the same
// length, as they do whenever the two colours are spelled alike, four cells
// at a time are copied as one fixed-size block from a table of the sixteen
// ways four lines can fall, and the output moves on by the lines' real
// length: the next block overwrites the padding. This is the loop that
// writes most of a large page, so it has no call, no branch on a cell and no
// test of the buffer per cell.
constexpr std::size_t CellsPerGroup = 4;

template <std::size_t PaddedSize>
struct CellGroups {
  static constexpr std::size_t GroupBytes = CellsPerGroup * PaddedSize;
  // Entry i holds cell line k filled when bit k of i is set, empty otherwise.
  char Entries[1 << CellsPerGroup][GroupBytes] = {};
  std::size_t LineSize = 0;

  CellGroups(const std::string& fillCell, const std::string& emptyCell) : LineSize(fillCell.size()) {
    for (std::size_t entry = 0; entry < std::size(Entries); ++entry) {
      for (std::size_t k = 0; k < CellsPerGroup; ++k) {
        const std::string& line = (entry >> k) & 1 ? fillCell : emptyCell;
        std::memcpy(Entries[entry] + k * LineSize, line.data(), LineSize);
      }
    }
  }
};

template <std::size_t PaddedSize>
void PutEqualCells(PageOutput& out, const CellGroups<PaddedSize>& groups, std::span<const int32_t> row) {
  constexpr std::size_t GroupBytes = CellGroups<PaddedSize>::GroupBytes;
  const std::size_t lineSize = groups.LineSize;
  while (!row.empty()) {
    // Room for at least one line and the last block's padding.
    if (PageBufferCapacity - out.Used < lineSize + GroupBytes) Flush(out);
    const std::size_t room = (PageBufferCapacity - out.Used - GroupBytes) / lineSize;
    const std::span<const int32_t> cells = row.first(std::min(room, row.size()));
    char* at = out.Buffer.get() + out.Used;
    std::size_t i = 0;
    for (; i + CellsPerGroup <= cells.size(); i += CellsPerGroup) {
      const std::size_t entry =
          std::size_t{ShowsAsFilledCell(cells[i])} | std::size_t{ShowsAsFilledCell(cells[i + 1])} << 1 |
          std::size_t{ShowsAsFilledCell(cells[i + 2])} << 2 | std::size_t{ShowsAsFilledCell(cells[i + 3])} << 3;
      std::memcpy(at, groups.Entries[entry], GroupBytes);
      at += CellsPerGroup * lineSize;
    }
    // The last few cells one line at a time, from the all-empty and
    // all-filled entries.
    for (; i < cells.size(); ++i) {
      std::memcpy(at, groups.Entries[ShowsAsFilledCell(cells[i]) ? std::size(groups.Entries) - 1 : 0], PaddedSize);
      at += lineSize;
    }
    out.Used += cells.size() * lineSize;
    row = row.subspan(cells.size());
  }
}

void PutLine(PageOutput& out, std::string_view text) {
  Put(out, text);
  Put(out, LineEnd);
}

// A table: the header row of column clues, then a row per grid row, its
// clue and the cells that `putCells` writes for it.
template <typename PutCells>
void PutTable(PageOutput& out, const EncodedPieces& pieces, const CellGrid& cells, PutCells putCells) {
  PutLine(out, pieces.TableStart);
  PutLine(out, pieces.CornerLine);
  for (int32_t x = 0; x < cells.Width; ++x) {
    Put(out, pieces.HeaderStart);
    Put(out, CheckedAt(pieces.ColumnClues, x));
    PutLine(out, ColumnClueEnd);
  }
  PutLine(out, RowEnd);
  for (int32_t y = 0; y < cells.Height; ++y) {
    const std::span<const int32_t> row = GridRow(cells, y);
    Put(out, pieces.RowStart);
    Put(out, CheckedAt(pieces.RowClues, y));
    PutLine(out, RowClueEnd);
    putCells(row);
    PutLine(out, RowEnd);
  }
  PutLine(out, TableEnd);
}

void PutPuzzleTable(PageOutput& out, const EncodedPieces& pieces, const CellGrid& cells) {
  PutTable(out, pieces, cells, [&](std::span<const int32_t> row) {
    for (std::size_t left = row.size(); left > 0;) {
      const std::size_t count = std::min(left, BlankCellsPerBlock);
      Put(out, std::string_view(pieces.BlankCells).substr(0, count * BlankCell.size()));
      left -= count;
    }
  });
}

template <std::size_t PaddedSize>
void PutEqualSolutionTable(PageOutput& out, const EncodedPieces& pieces, const CellGrid& cells) {
  const auto groups = std::make_unique<CellGroups<PaddedSize>>(pieces.FillCell, pieces.EmptyCell);
  PutTable(out, pieces, cells, [&](std::span<const int32_t> row) { PutEqualCells(out, *groups, row); });
}

void PutSolutionTable(PageOutput& out, const EncodedPieces& pieces, const CellGrid& cells) {
  const std::size_t lineSize = pieces.FillCell.size();
  if (lineSize == pieces.EmptyCell.size() && lineSize <= 32) {
    PutEqualSolutionTable<32>(out, pieces, cells);
  } else if (lineSize == pieces.EmptyCell.size() && lineSize <= 64) {
    PutEqualSolutionTable<64>(out, pieces, cells);
  } else {
    PutTable(out, pieces, cells, [&](std::span<const int32_t> row) {
      for (const int32_t cell : row) Put(out, ShowsAsFilledCell(cell) ? pieces.FillCell : pieces.EmptyCell);
    });
  }
}

uint64_t TotalSize(const std::vector<std::string>& texts) {
  uint64_t total = 0;
  for (const std::string& text : texts) total += text.size();
  return total;
}

// The size of the page that PutTable writes twice: exact when the two colour
// cell lines have the same length, otherwise counting the longer one for
// every cell. It only sizes the room reserved for the page.
uint64_t PageSizeBound(const EncodedPieces& pieces, const CellGrid& cells) {
  const uint64_t width = ToSize(cells.Width);
  const uint64_t height = ToSize(cells.Height);
  const uint64_t line = LineEnd.size();
  const uint64_t header = pieces.TableStart.size() + line + pieces.CornerLine.size() + line +
                          width * (pieces.HeaderStart.size() + ColumnClueEnd.size() + line) +
                          TotalSize(pieces.ColumnClues) + RowEnd.size() + line;
  const uint64_t rowFrames =
      height * (pieces.RowStart.size() + RowClueEnd.size() + line + RowEnd.size() + line) + TotalSize(pieces.RowClues);
  const uint64_t tableEnd = TableEnd.size() + line;
  const uint64_t colourCell = std::max(pieces.FillCell.size(), pieces.EmptyCell.size());
  return 2 * (header + rowFrames + tableEnd) + width * height * (BlankCell.size() + colourCell);
}

}  // namespace

void WritePuzzlePage(const std::u16string& pagePath, const CellGrid& cells, const ClueList& rowClues,
                     const ClueList& columnClues) {
  const EncodedPieces pieces = EncodePieces(rowClues, columnClues);
  PageOutput out;
  out.Buffer = std::make_unique<char[]>(PageBufferCapacity);
  out.File = OpenPageFile(pagePath);
  ReservePageBytes(out.File, PageSizeBound(pieces, cells));
  PutPuzzleTable(out, pieces, cells);
  PutSolutionTable(out, pieces, cells);
  Flush(out);
  ClosePageFile(out.File);
}
