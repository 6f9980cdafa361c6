#pragma once
#include "puzzle/Grids.h"

// The clue of every row and column of `cells`: the lengths of its runs of
// filled cells (value 1) in scan order, joined by SplitRowChar or
// SplitColChar, or "&nbsp" for a line without a filled cell.
void BuildClues(const CellGrid& cells, ClueList& rowClues, ClueList& columnClues);
