#pragma once
// The puzzle as a .non file: the plain clue format many nonogram solvers
// read ("width w", "height h", then a "rows" and a "columns" section with
// one line of comma-separated run lengths per line, "0" for a line without
// a filled cell).

#include <string>
#include <string_view>

#include "check/ClueText.h"
#include "solver/Clues.h"

std::string FormatNonFile(const PuzzleClues& clues);

// Where --non writes the file for `picturePath`: the picture's name with
// its extension (the part of the last path component from its last ".")
// replaced by ".non", or with ".non" added when it has none.
std::string NonFilePath(const std::string& picturePath);

// Writes `text` as the .non file at `nonPath` for the puzzle read from
// `sourcePath`, replacing an earlier one only once the new one is complete
// (the page's own policy). The empty text when written, otherwise why not;
// a .non path that names the source itself (through a link, say) is never
// written: "it is SOURCE itself", `sourceWords` saying what the source is
// ("the picture", "the clue file").
std::string WriteNonFile(const std::string& sourcePath, const std::string& nonPath, const std::string& text,
                         const std::string& sourceWords);

// Reads a .non file: "width W" (or "columns W") and "height H" (or "rows
// H") before the sections, a "rows" line followed by H clue lines and a
// "columns" line followed by W clue lines, each the run lengths separated
// by commas (or blanks), "0" for a line without a filled cell. Blank lines
// are skipped; lines that start with another word (title, by, goal...) are
// properties, ignored; a UTF-8 byte order mark at the start is skipped. A
// width or height of 0 is read (it is what the format writes for such a
// grid); whether such a grid is a puzzle is for the caller to say. False
// when the text is not such a puzzle, with `error` saying what is wrong and
// on which line ("line 7: ...").
bool ParseNonFile(std::string_view text, PuzzleClues& clues, std::string& error);
