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
#include "solver/Solver.h"

// The line the repair of one picture prints first:
//   NAME: repair: changed N cells; now solved by line logic alone
// (or "; now needs guessing D levels deep", by `verdict`, the repaired
// puzzle's, when it is unique; a note in brackets after the count when the
// time limit cut the repair short), or that nothing was changed and why,
// ending in a newline; the name as ShownName (check/MessageText.h) shows it.
std::string FormatRepairResult(const std::string& name, const RepairResult& result, const SolveResult* verdict,
                               const CheckOptions& options);

// The changed cells, one a line in reading order, row and column counted
// from 1: "  row R, column C: to filled" (or "to empty").
std::string FormatChangeList(int32_t width, const RepairResult& result);

// The repaired grid with the changes marked, a key line first, two blanks
// before each row: '#' filled, '.' empty, '*' changed to filled, 'o'
// changed to empty.
std::string FormatChangedGrid(const PictureCells& cells, const std::vector<int32_t>& changed);

// Reads the picture at `path` again, repairs it under `options` (--line,
// --time-limit, --keep, --max-changes) and writes the fair picture beside
// it (or at --output) with the image of its changes beside that; prints
// what it did, and why not when it cannot.
// Returns the picture's exit status: 0 fair (already, or as repaired and
// written), 1 no fair picture found in time or within the limits, 2
// unreadable (the picture or the mask), a mask of another size, or not
// written.
int RepairPicture(const std::string& path, const CheckOptions& options);
