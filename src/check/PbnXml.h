#pragma once
// Reads a black-and-white puzzle in the XML format of webpbn.com's export:
// a <puzzle> with <clues type="rows"> and <clues type="columns">, each a
// list of <line> elements holding one <count> per run (an empty <line/>
// for a line without a filled cell). Other elements (title, author,
// solution...) are skipped.

#include <string>
#include <string_view>

#include "solver/Clues.h"

// False when the text is not such a puzzle (or has colours other than
// black), with `error` saying what is wrong and on which line.
bool ParsePbnXml(std::string_view text, PuzzleClues& clues, std::string& error);
