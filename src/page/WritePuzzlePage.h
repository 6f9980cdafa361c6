#pragma once
#include <string>

#include "puzzle/Grids.h"

// Writes the page: the puzzle table (clues and blank cells), then the
// solution table (the same clues, each cell coloured FillColor or
// EmptyColor), one tag group per line, CR LF line ends, in the ANSI code page.
// Any failure ends the run; an earlier page at `pagePath` survives it.
void WritePuzzlePage(const std::u16string& pagePath, const CellGrid& cells, const ClueList& rowClues,
                     const ClueList& columnClues);
