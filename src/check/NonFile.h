#pragma once
// The puzzle as a .non file: the plain clue format many nonogram solvers
// read ("width w", "height h", then a "rows" and a "columns" section with
// one line of comma-separated run lengths per line, "0" for a line without
// a filled cell).

#include <string>

#include "solver/Clues.h"

std::string FormatNonFile(const PuzzleClues& clues);

// Where --non writes the file for `picturePath`: the picture's name with
// its extension (the part of the last path component from its last ".")
// replaced by ".non", or with ".non" added when it has none.
std::string NonFilePath(const std::string& picturePath);

// Writes `text` as the .non file at `nonPath` for the picture at
// `picturePath`, replacing an earlier one only once the new one is complete
// (the page's own policy). The empty text when written, otherwise why not;
// a .non path that names the picture itself (a picture named pic.non) is
// never written.
std::string WriteNonFile(const std::string& picturePath, const std::string& nonPath, const std::string& text);
