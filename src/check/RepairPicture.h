#pragma once
// velmora-check --repair on one picture: what the program does around the
// repair itself (src/repair, which chooses the cells, checks the result and
// makes the file's bytes): it reads the picture, prints each line the
// moment it is known, and writes the fair picture beside the original.

#include <string>
#include <vector>

#include "check/CheckOptions.h"
#include "repair/RepairCells.h"
#include "solver/Cell.h"

// What the repair of one picture prints:
//   NAME: repair: changed N cells: row R, column C to filled; ...
// or that nothing was changed and why, ending in a newline; the name as
// ShownName (check/MessageText.h) shows it.
std::string FormatRepairLine(const std::string& name, int32_t width, const RepairResult& result,
                             double timeLimitSeconds);

// The repaired grid with the changes marked, a key line first, two blanks
// before each row: '#' filled, '.' empty, '*' changed to filled, 'o'
// changed to empty.
std::string FormatChangedGrid(const PictureCells& cells, const std::vector<int32_t>& changed);

// Reads the picture at `path` again, repairs it under `options` (--line,
// --time-limit) and writes the result beside it; prints what it did, and
// why not when it cannot.
// Returns the picture's exit status: 0 fair (already, or as repaired and
// written), 1 no fair picture found in time, 2 unreadable or not written.
int RepairPicture(const std::string& path, const CheckOptions& options);
