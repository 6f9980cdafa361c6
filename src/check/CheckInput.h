#pragma once
// velmora-check's inputs, pictures and clue files, each opened without
// waiting (a named pipe or a device is refused, never read) and each
// failure reported as one line on standard error, "velmora-check: NAME: "
// and what went wrong, with the system's reason where it gave one.

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "puzzle/Grids.h"
#include "solver/Cell.h"

// What velmora-check says of an input file that cannot be used, after
// "NAME: ": "cannot open: No such file or directory", "is a folder, not a
// file", "is a named pipe, not a regular file"... `maxBytes`: the most the
// reader allows, named when the file has more.
std::string DescribeInputFailure(const InputFileFailure& failure, uint64_t maxBytes);

// What velmora-check says of a file that can be read but is not a picture.
inline constexpr char NotAPictureMessage[] = "not a BMP picture velmora can read";

// Reads the picture at `path` as velmora does. False, reported, when it
// cannot: `pixels` is then untouched.
bool ReadPicture(const std::string& path, PixelGrid& pixels);

// The cells of a picture read by ReadPicture: velmora's cells
// (ThresholdCells) as the checker counts them (CellsFromGrid).
PictureCells CellsOfPicture(const PixelGrid& pixels);

// Reads the clue file at `path` whole (at most ClueFileMaxBytes). False,
// reported, when it cannot.
bool ReadClueText(const std::string& path, std::string& text);
