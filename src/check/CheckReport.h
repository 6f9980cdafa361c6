#pragma once
// What velmora-check prints for a picture, and how it prints.

#include <mutex>
#include <string>
#include <vector>

#include "solver/Solver.h"

// Writes `text` to standard output as it is.
void PrintOutput(const std::string& text);
// Writes one line to standard error, "velmora-check: " and `text`, after
// whatever standard output holds, so that the two streams keep their order.
// Whatever `text` quotes must be escaped already (check/MessageText.h); a
// control byte left in it is shown escaped all the same.
void PrintCheckError(const std::string& text);
// Sends what standard output holds on its way, so that a reader at the
// other end of a pipe sees it at once.
void FlushOutput();

// What one file's check prints while files before it are still being
// checked on other threads: held back, in order, until its turn comes, and
// printed as it comes from then on. A thread prints into the record it is
// given (SetOutputRecord), or, without one, straight out.
struct OutputPiece {
  bool ToStandardError = false;
  std::string Text;
};
struct OutputRecord {
  std::mutex Lock;
  bool PassThrough = false;  // its turn has come
  std::vector<OutputPiece> Pieces;
};
// Makes the calling thread print into `record`; null: straight out.
void SetOutputRecord(OutputRecord* record);
// Prints what `record` holds and lets all that follows through at once.
void ReleaseOutputRecord(OutputRecord& record);
// The line about one file that cannot be checked: "velmora-check: NAME: "
// and `what`, the name as ShownName shows it.
void PrintFileError(const std::string& name, const std::string& what);

// A number of seconds as a user typed it: 10, 0.5, 1e+06.
std::string FormatSeconds(double seconds);

// The picture's line: "NAME: WxH: verdict", ending in a newline, the name
// as ShownName shows it. It needs
// only what is known when the verdict is (not CellStatus), so that it can
// be printed before the cells that go either way are sorted out.
std::string FormatVerdictLine(const std::string& name, int32_t width, int32_t height, const SolveResult& result,
                              double timeLimitSeconds);

// For a puzzle that is not unique, once the cells that go either way are
// sorted out (nothing when they were not): how many there are ("at least"
// when some were not settled in time), a key line, then the grid, one text
// line per row, each cell one character: '#' filled in every solution, '.' empty
// in every solution, '?' filled in some solutions and empty in others, '+'
// not settled within the time limit. Each line starts with two blanks.
std::string FormatEitherGrid(int32_t width, int32_t height, const SolveResult& result);

// Row and column (both from 1) of the first cell, in reading order, where
// the two solutions of `result` differ; {0, 0} when they do not.
struct CellPlace {
  int32_t Row = 0;
  int32_t Column = 0;
};
CellPlace FirstDifference(int32_t width, const SolveResult& result);
