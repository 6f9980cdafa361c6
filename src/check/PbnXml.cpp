#include "check/PbnXml.h"

#include <algorithm>
#include <cstdint>

#include "check/ClueText.h"
#include "check/MessageText.h"

namespace {

// A tag of the text: its name (without "/" for an end tag), its attributes'
// text, and whether it ends ("</x>") or closes itself ("<x/>").
struct Tag {
  std::string_view Name;
  std::string_view Attributes;
  bool IsEnd = false;
  bool IsEmpty = false;
  std::size_t Start = 0;  // the offset of its "<"
};

// Walks the tags of an XML text, skipping comments, declarations and
// processing instructions.
class TagReader {
 public:
  explicit TagReader(std::string_view text) : Text(text) {}

  // The next tag; false at the end of the text or on a tag left open
  // (Broken() tells which).
  bool Next(Tag& tag) {
    for (;;) {
      const std::size_t open = Text.find('<', Position);
      if (open == std::string_view::npos) return false;
      if (Text.compare(open, 4, "<!--") == 0) {
        if (!SkipPast(open, "-->")) return false;
        continue;
      }
      if (Text.compare(open, 2, "<?") == 0 || Text.compare(open, 2, "<!") == 0) {
        if (!SkipPast(open, ">")) return false;
        continue;
      }
      const std::size_t close = Text.find('>', open);
      if (close == std::string_view::npos) {
        BrokenOffset = open;
        return false;
      }
      std::string_view inside = Text.substr(open + 1, close - open - 1);
      tag = Tag{};
      tag.Start = open;
      if (!inside.empty() && inside.front() == '/') {
        tag.IsEnd = true;
        inside.remove_prefix(1);
      }
      if (!inside.empty() && inside.back() == '/') {
        tag.IsEmpty = true;
        inside.remove_suffix(1);
      }
      std::size_t nameEnd = 0;
      while (nameEnd < inside.size() && inside[nameEnd] != ' ' && inside[nameEnd] != '\t' && inside[nameEnd] != '\n' &&
             inside[nameEnd] != '\r') {
        ++nameEnd;
      }
      tag.Name = inside.substr(0, nameEnd);
      tag.Attributes = inside.substr(nameEnd);
      Position = close + 1;
      return true;
    }
  }

  // The text between the end of the last tag and the next "<".
  std::string_view TextAfter() const {
    const std::size_t open = Text.find('<', Position);
    return Text.substr(Position, (open == std::string_view::npos ? Text.size() : open) - Position);
  }

  bool Broken() const { return BrokenOffset != std::string_view::npos; }
  std::size_t BrokenAt() const { return BrokenOffset; }

  // The line of the text's last byte: where the text ends.
  int32_t LastLine() const { return LineOf(Text.empty() ? 0 : Text.size() - 1); }

  // The line (from 1) of offset `offset`.
  int32_t LineOf(std::size_t offset) const {
    const std::size_t end = std::min(offset, Text.size());
    return static_cast<int32_t>(std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(end), '\n')) + 1;
  }

 private:
  bool SkipPast(std::size_t open, std::string_view end) {
    const std::size_t found = Text.find(end, open);
    if (found == std::string_view::npos) {
      BrokenOffset = open;
      return false;
    }
    Position = found + end.size();
    return true;
  }

  std::string_view Text;
  std::size_t Position = 0;
  std::size_t BrokenOffset = std::string_view::npos;
};

std::string_view TrimText(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of attribute `name` ("" when it is missing).
std::string_view AttributeValue(std::string_view attributes, std::string_view name) {
  std::size_t at = 0;
  while ((at = attributes.find(name, at)) != std::string_view::npos) {
    std::size_t i = at + name.size();
    const bool startsWord = at == 0 || attributes[at - 1] == ' ' || attributes[at - 1] == '\t' ||
                            attributes[at - 1] == '\n' || attributes[at - 1] == '\r';
    while (i < attributes.size() && attributes[i] == ' ') ++i;
    if (startsWord && i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && attributes[i] == ' ') ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        const std::size_t end = attributes.find(attributes[i], i + 1);
        if (end != std::string_view::npos) return attributes.substr(i + 1, end - i - 1);
      }
    }
    at += name.size();
  }
  return "";
}

// The lines of one <clues> element, and where it and each line start in
// the text (the offsets of its <clues> and <line> tags).
struct ClueSection {
  std::size_t Start = 0;
  std::vector<RunList> Lines;
  std::vector<std::size_t> LineStarts;
};

// The lines of one <clues> element, after its start tag.
bool ReadClueLines(TagReader& reader, ClueSection& section, std::string& error) {
  std::vector<RunList>& lines = section.Lines;
  const auto fail = [&](std::size_t at, const std::string& what) {
    error = "line " + std::to_string(reader.LineOf(at)) + ": " + what;
    return false;
  };
  Tag tag;
  RunList* line = nullptr;
  while (reader.Next(tag)) {
    if (tag.Name == "clues" && tag.IsEnd) return true;
    if (tag.Name == "line" && !tag.IsEnd) {
      if (lines.size() >= ClueFileMaxSide)
        return fail(tag.Start, "more than " + std::to_string(ClueFileMaxSide) + " lines");
      lines.emplace_back();
      section.LineStarts.push_back(tag.Start);
      line = tag.IsEmpty ? nullptr : &lines.back();
    } else if (tag.Name == "line" && tag.IsEnd) {
      line = nullptr;
    } else if (tag.Name == "count" && !tag.IsEnd && !tag.IsEmpty) {
      if (line == nullptr) return fail(tag.Start, "a <count> outside a <line>");
      const std::string_view color = AttributeValue(tag.Attributes, "color");
      if (!color.empty() && color != "black") {
        return fail(tag.Start, "a run of colour " + QuotedText(color, QuoteLimitBytes) +
                                   ": only black-and-white puzzles can be checked");
      }
      const std::string_view digits = TrimText(reader.TextAfter());
      int64_t run = 0;
      for (const char c : digits) {
        if (c < '0' || c > '9' || run > ClueFileMaxSide) return fail(tag.Start, "a <count> that is not a run length");
        run = run * 10 + (c - '0');
      }
      if (digits.empty() || run < 1 || run > ClueFileMaxSide)
        return fail(tag.Start, "a <count> that is not a run length");
      if (line->size() >= ClueFileMaxSide) return fail(tag.Start, "too many runs in a line");
      line->push_back(static_cast<int32_t>(run));
    }
  }
  return fail(reader.Broken() ? reader.BrokenAt() : std::string_view::npos, "a <clues> element that does not end");
}

// The runs as a .non file gives them: "2,1".
std::string RunsText(const RunList& runs) {
  std::string text;
  for (const int32_t run : runs) {
    if (!text.empty()) text += ',';
    text += std::to_string(run);
    if (text.size() > QuoteLimitBytes) break;  // no more is shown
  }
  return text;
}

// The runs of each line must fit in `length` cells.
bool CheckLinesFit(const TagReader& reader, const ClueSection& section, int32_t length, const char* kind,
                   std::string& error) {
  for (std::size_t i = 0; i < section.Lines.size(); ++i) {
    if (!RunsFitLine(section.Lines[i], ToSize(length))) {
      error = "line " + std::to_string(reader.LineOf(section.LineStarts[i])) + ": " + kind + " " +
              std::to_string(i + 1) + ": the runs " + QuotedText(RunsText(section.Lines[i]), QuoteLimitBytes) +
              " do not fit in " + std::to_string(length) + " cells";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParsePbnXml(std::string_view text, PuzzleClues& clues, std::string& error) {
  if (!SkipByteOrderMark(text, error)) return false;
  TagReader reader(text);
  ClueSection rowSection;
  ClueSection columnSection;
  bool haveRows = false;
  bool haveColumns = false;
  Tag tag;
  while (reader.Next(tag)) {
    if (tag.Name == "puzzle" && !tag.IsEnd) {
      const std::string_view type = AttributeValue(tag.Attributes, "type");
      if (!type.empty() && type != "grid") {
        error = "line " + std::to_string(reader.LineOf(tag.Start)) + ": a puzzle of type " +
                QuotedText(type, QuoteLimitBytes) + ", not a grid";
        return false;
      }
    }
    if (tag.Name != "clues" || tag.IsEnd || tag.IsEmpty) continue;
    const std::string_view type = AttributeValue(tag.Attributes, "type");
    const bool rows = type == "rows";
    if (!rows && type != "columns") {
      error = "line " + std::to_string(reader.LineOf(tag.Start)) + ": <clues> of type " +
              QuotedText(type, QuoteLimitBytes) + ", not rows or columns";
      return false;
    }
    bool& have = rows ? haveRows : haveColumns;
    if (have) {
      error =
          "line " + std::to_string(reader.LineOf(tag.Start)) + ": a second <clues type=\"" + std::string(type) + "\">";
      return false;
    }
    have = true;
    ClueSection& section = rows ? rowSection : columnSection;
    section.Start = tag.Start;
    if (!ReadClueLines(reader, section, error)) return false;
    if (haveRows && haveColumns) break;  // one puzzle: the first one of a set
  }
  if (reader.Broken()) {
    error = "line " + std::to_string(reader.LineOf(reader.BrokenAt())) + ": a tag that does not end";
    return false;
  }
  if (!haveRows || !haveColumns) {
    // What is missing is missing at the end: the last line is named.
    error = "line " + std::to_string(reader.LastLine()) + ": the file ends without a <clues type=\"" +
            (haveRows ? "columns" : "rows") + "\">";
    return false;
  }
  const auto width = static_cast<int32_t>(columnSection.Lines.size());
  const auto height = static_cast<int32_t>(rowSection.Lines.size());
  if (int64_t{width} * height > ClueFileMaxCells) {
    // Found with the second <clues>, which made it too large.
    error = "line " + std::to_string(reader.LineOf(std::max(rowSection.Start, columnSection.Start))) +
            ": the grid has more than " + std::to_string(ClueFileMaxCells) + " cells";
    return false;
  }
  if (!CheckLinesFit(reader, rowSection, width, "row", error) ||
      !CheckLinesFit(reader, columnSection, height, "column", error)) {
    return false;
  }
  clues = PuzzleClues{width, height, std::move(rowSection.Lines), std::move(columnSection.Lines)};
  return true;
}
