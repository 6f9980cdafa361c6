#pragma once
// A puzzle given as clues: the one way in to the clue file readers, .non
// (check/NonFile.h) and webpbn's XML (check/PbnXml.h), whose limits are in
// check/ClueText.h.

#include <string>

#include "solver/Clues.h"

// Whether `path` names a clue file rather than a picture: its name ends in
// ".non" or ".xml", in any case.
bool IsClueFile(const std::string& path);

// Whether `path` names a .non file, in any case.
bool IsNonFile(const std::string& path);

// Reads the puzzle of the clue file at `path`: the file whole (ReadClueText),
// parsed as a .non file or as webpbn XML by its extension. False, reported
// ("velmora-check: NAME: not a puzzle: ..."), when the file cannot be read,
// is not such a puzzle, or gives a grid without a cell.
bool ReadClueFile(const std::string& path, PuzzleClues& clues);
