#include "check/NonFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "check/MessageText.h"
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

std::string WriteNonFile(const std::string& sourcePath, const std::string& nonPath, const std::string& text,
                         const std::string& sourceWords) {
  const std::u16string wideNonPath = WideFromUtf8(nonPath);
  if (IsSameFile(wideNonPath, WideFromUtf8(sourcePath))) return "it is " + sourceWords + " itself";
  return Utf8FromWide(ReplaceFileBytes(wideNonPath, text));
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The lines of a text, ending in "\n", "\r\n" or "\r", each trimmed, with
// its number from 1.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : Text(text) {}

  // The next line that is not blank; false at the end of the text.
  bool Next(std::string_view& line) {
    while (Position < Text.size()) {
      std::size_t end = Position;
      while (end < Text.size() && Text[end] != '\n' && Text[end] != '\r') ++end;
      line = Trim(Text.substr(Position, end - Position));
      Position = end;
      // One line end: "\n", "\r\n" or a lone "\r".
      if (Position < Text.size() && Text[Position] == '\r') ++Position;
      if (Position < Text.size() && Text[Position] == '\n' && (Position == end || Text[end] == '\r')) ++Position;
      ++LineNumber;
      if (!line.empty()) return true;
    }
    return false;
  }

  int32_t Number() const { return LineNumber; }

 private:
  std::string_view Text;
  std::size_t Position = 0;
  int32_t LineNumber = 0;
};

// A whole number of at most `limit`, digits only.
bool ParseNumber(std::string_view word, int32_t limit, int32_t& value) {
  if (word.empty() || word.size() > 10) return false;
  int64_t number = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > limit) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// The start of `text`, in quotes, escaped.
std::string Quoted(std::string_view text) { return QuotedText(text, QuoteLimitBytes); }

// One clue line of a line of `length` cells: run lengths separated by
// commas or blanks; a lone "0" is a line without runs. What is wrong is
// told as a reader going from left to right meets it: the runs before a
// word that is not a run length are read, and when they do not fit the
// line (RunsFitLine), that is what is wrong. No more runs are read than
// could fit.
bool ParseRuns(std::string_view text, int32_t length, RunList& runs, std::string& error) {
  runs.clear();
  const std::size_t mostRuns = (ToSize(length) + 1) / 2;  // each of a cell, with a cell between two
  std::string_view notRun;
  std::size_t position = 0;
  while (position < text.size() && runs.size() <= mostRuns) {
    if (text[position] == ',' || IsBlank(text[position])) {
      ++position;
      continue;
    }
    std::size_t end = position;
    while (end < text.size() && text[end] != ',' && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(position, end - position);
    position = end;
    int32_t run = 0;
    if (!ParseNumber(word, std::numeric_limits<int32_t>::max(), run)) {
      notRun = word;
      break;
    }
    if (run > 0) runs.push_back(run);
  }
  if (!RunsFitLine(runs, ToSize(length))) {
    error = "the runs " + Quoted(text) + " do not fit in " + std::to_string(length) + " cells";
    return false;
  }
  if (!notRun.empty()) {
    error = Quoted(notRun) + " is not a run length (a whole number)";
    return false;
  }
  return true;
}

// The `count` clue lines after a "rows" or "columns" line.
bool ParseSection(LineReader& reader, int32_t count, int32_t length, const char* kind, std::vector<RunList>& lines,
                  std::string& error) {
  lines.assign(static_cast<std::size_t>(count), RunList{});
  std::string_view text;
  for (int32_t i = 0; i < count; ++i) {
    if (!reader.Next(text)) {
      error = "line " + std::to_string(reader.Number()) + ": the file ends after " + std::to_string(i) + " of its " +
              std::to_string(count) + " " + kind + "s";
      return false;
    }
    std::string what;
    if (!ParseRuns(text, length, lines[static_cast<std::size_t>(i)], what)) {
      error = "line " + std::to_string(reader.Number()) + ": " + kind + " " + std::to_string(i + 1) + ": " + what;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseNonFile(std::string_view text, PuzzleClues& clues, std::string& error) {
  if (!SkipByteOrderMark(text, error)) return false;
  LineReader reader(text);
  int32_t width = -1;
  int32_t height = -1;
  bool haveRows = false;
  bool haveColumns = false;
  PuzzleClues parsed;
  std::string_view line;
  const auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(reader.Number()) + ": " + what;
    return false;
  };
  while (reader.Next(line)) {
    std::size_t wordEnd = 0;
    while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
    const std::string_view word = line.substr(0, wordEnd);
    const std::string_view value = Trim(line.substr(wordEnd));
    const bool isWidth = word == "width" || (word == "columns" && !value.empty());
    const bool isHeight = word == "height" || (word == "rows" && !value.empty());
    if (isWidth || isHeight) {
      int32_t& size = isWidth ? width : height;
      const char* name = isWidth ? "width" : "height";
      if (size >= 0) return fail(std::string("a second ") + name);
      if (!ParseNumber(value, ClueFileMaxSide, size)) {
        return fail(std::string("the ") + name + " must be a whole number from 0 to " +
                    std::to_string(ClueFileMaxSide) + ", not " + Quoted(value));
      }
      if (width >= 0 && height >= 0 && int64_t{width} * height > ClueFileMaxCells) {
        return fail("the grid has more than " + std::to_string(ClueFileMaxCells) + " cells");
      }
    } else if (word == "rows" || word == "columns") {
      const bool rows = word == "rows";
      if (width < 0 || height < 0) return fail("the width and height must come before the " + std::string(word));
      bool& have = rows ? haveRows : haveColumns;
      if (have) return fail("a second " + std::string(word) + " section");
      have = true;
      if (!ParseSection(reader, rows ? height : width, rows ? width : height, rows ? "row" : "column",
                        rows ? parsed.Rows : parsed.Columns, error)) {
        return false;
      }
    }
    // Any other line is a property (title, by, copyright, goal...).
  }
  // What is missing is missing at the end: the last line is named.
  const std::string end = "line " + std::to_string(std::max(reader.Number(), int32_t{1})) + ": the file ends without ";
  if (width < 0 || height < 0) {
    error = end + (width < 0 && height < 0 ? "a width and height" : width < 0 ? "a width" : "a height");
    return false;
  }
  if (!haveRows || !haveColumns) {
    error = end + (haveRows ? "a columns section" : "a rows section");
    return false;
  }
  parsed.Width = width;
  parsed.Height = height;
  clues = std::move(parsed);
  return true;
}
