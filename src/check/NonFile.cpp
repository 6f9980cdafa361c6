#include "check/NonFile.h"

#include "core/Utf.h"
#include "platform/Platform.h"

namespace {

void AppendRuns(std::string& text, const RunList& runs) {
  if (runs.empty()) {
    text += "0\n";
    return;
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(runs[i]);
  }
  text += '\n';
}

}  // namespace

std::string FormatNonFile(const PuzzleClues& clues) {
  std::string text;
  text += "width " + std::to_string(clues.Width) + "\n";
  text += "height " + std::to_string(clues.Height) + "\n";
  text += "\nrows\n";
  for (const RunList& runs : clues.Rows) AppendRuns(text, runs);
  text += "\ncolumns\n";
  for (const RunList& runs : clues.Columns) AppendRuns(text, runs);
  return text;
}

std::string NonFilePath(const std::string& picturePath) {
  const std::size_t slash = picturePath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = picturePath.rfind('.');
  // A leading dot (".bmp", a hidden file's name) is part of the name.
  if (dot == std::string::npos || dot <= nameStart) return picturePath + ".non";
  return picturePath.substr(0, dot) + ".non";
}

std::string WriteNonFile(const std::string& picturePath, const std::string& nonPath, const std::string& text) {
  const std::u16string wideNonPath = WideFromUtf8(nonPath);
  if (IsSameFile(wideNonPath, WideFromUtf8(picturePath))) return "it is the picture itself";
  return Utf8FromWide(ReplaceFileBytes(wideNonPath, text));
}
