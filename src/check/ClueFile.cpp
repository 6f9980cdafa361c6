#include "check/ClueFile.h"

#include <cctype>
#include <cstring>

#include "check/CheckInput.h"
#include "check/CheckReport.h"
#include "check/NonFile.h"
#include "check/PbnXml.h"

namespace {

bool HasExtension(const std::string& path, const char* extension) {
  const std::size_t length = std::strlen(extension);
  if (path.size() <= length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = path[path.size() - length + i];
    if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
  }
  return true;
}

}  // namespace

bool IsNonFile(const std::string& path) { return HasExtension(path, ".non"); }

bool IsClueFile(const std::string& path) { return IsNonFile(path) || HasExtension(path, ".xml"); }

bool ReadClueFile(const std::string& path, PuzzleClues& clues) {
  std::string text;
  if (!ReadClueText(path, text)) return false;
  std::string error;
  const bool parsed = IsNonFile(path) ? ParseNonFile(text, clues, error) : ParsePbnXml(text, clues, error);
  if (!parsed) {
    PrintFileError(path, "not a puzzle: " + error);
    return false;
  }
  if (clues.Width == 0 || clues.Height == 0) {
    PrintFileError(path, "not a puzzle: a grid of " + std::to_string(clues.Width) + "x" + std::to_string(clues.Height) +
                             " has no cell");
    return false;
  }
  return true;
}
