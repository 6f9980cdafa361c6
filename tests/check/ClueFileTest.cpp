// Puzzles given as clues: .non files (read back what velmora-check writes,
// and what other tools write) and webpbn XML files; malformed files name
// their line.

#include <gtest/gtest.h>

#include "check/ClueFile.h"
#include "check/NonFile.h"
#include "check/PbnXml.h"
#include "support/Rng.h"

namespace {

// Only the size and the run lists are compared.
bool SameClues(const PuzzleClues& a, const PuzzleClues& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Rows == b.Rows && a.Columns == b.Columns;
}

// The last extension, .non or .xml in any case, decides; a name that is nothing but the extension
// (".non") or ends in another extension does not count. IsNonFile accepts .non alone.
TEST(ClueFileTest, AClueFileIsKnownByItsExtension) {
  for (const char* name : {"cat.non", "CAT.NON", "dir.bmp/cat.Non", "a.xml", "a.XmL", "x.non"}) {
    EXPECT_TRUE(IsClueFile(name)) << name;
  }
  for (const char* name : {"cat.bmp", "cat.non.bmp", ".non", ".xml", "non", "catnon", "cat.nonx"}) {
    EXPECT_FALSE(IsClueFile(name)) << name;
  }
  EXPECT_TRUE(IsNonFile("cat.NON"));
  EXPECT_FALSE(IsNonFile("cat.xml"));
}

// 200 grids from a seeded generator, each side 0 to 11 so empty grids and single lines occur;
// formatting the clues and parsing them back must give the same clues.
TEST(ClueFileTest, NonFilesRoundTrip) {
  Rng rng(15u);
  for (int trial = 0; trial < 200; ++trial) {
    const auto width = static_cast<int32_t>(rng() % 12);
    const auto height = static_cast<int32_t>(rng() % 12);
    PictureCells cells{width, height, {}};
    // rng() % 3 == 0 leaves about one cell in three empty.
    for (int32_t i = 0; i < width * height; ++i) cells.Values.push_back(rng() % 3 == 0 ? Cell::Empty : Cell::Filled);
    const PuzzleClues clues = CluesFromCells(cells);
    PuzzleClues read;
    std::string error;
    ASSERT_TRUE(ParseNonFile(FormatNonFile(clues), read, error)) << error << "\n" << FormatNonFile(clues);
    ASSERT_TRUE(SameClues(read, clues)) << FormatNonFile(clues);
  }
}

// Every text below holds the same 3 × 2 puzzle: rows 1,1 and none, columns 1, none and 1, each
// empty line written as 0.
TEST(ClueFileTest, NonFilesAsOtherToolsWriteThem) {
  const PuzzleClues expected{3, 2, {{1, 1}, {}}, {{1}, {}, {1}}};
  const std::string texts[] = {
      "width 3\nheight 2\n\nrows\n1,1\n0\n\ncolumns\n1\n0\n1\n",
      // Properties, blank lines between clues, blanks as separators, CR LF.
      "catalogue \"webpbn #1\"\r\ntitle \"Two dots\"\r\nby someone\r\nheight 2\r\nwidth 3\r\n\r\n"
      "columns\r\n1\r\n\r\n0\r\n1\r\nrows\r\n 1 1 \r\n0\r\ngoal \"101000\"\r\n",
      // "columns W" and "rows H" for the sizes, and old Mac line ends.
      "columns 3\rrows 2\rrows\r1, 1\r0\rcolumns\r1\r0\r1\r",
      // A UTF-8 byte order mark, as Windows editors write.
      "\xEF\xBB\xBFwidth 3\r\nheight 2\r\nrows\r\n1,1\r\n0\r\ncolumns\r\n1\r\n0\r\n1\r\n",
  };
  for (const std::string& text : texts) {
    PuzzleClues read;
    std::string error;
    ASSERT_TRUE(ParseNonFile(text, read, error)) << error << "\n" << text;
    EXPECT_TRUE(SameClues(read, expected)) << text;
  }
}

TEST(ClueFileTest, MalformedNonFilesNameTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 1: the file ends without a width and height"},
      {"width 3\n", "line 1: the file ends without a height"},
      {"title \"no size\"\nheight 3\n\n", "line 3: the file ends without a width"},
      {"width 3\nheight 1\nrows\n3\n", "line 4: the file ends without a columns section"},
      {"width 3\nheight 1\ncolumns\n1\n1\n1\n", "line 6: the file ends without a rows section"},
      {"width three\n", "line 1: the width must be a whole number from 0 to 65535, not \"three\""},
      {"width 3\nheight 70000\n", "line 2: the height must be a whole number from 0 to 65535, not \"70000\""},
      {"width 3\nwidth 4\n", "line 2: a second width"},
      {"width 65535\nheight 65535\n", "line 2: the grid has more than 67108864 cells"},
      {"rows\n1\n", "line 1: the width and height must come before the rows"},
      {"width 3\nheight 2\nrows\n1\n\n", "line 5: the file ends after 1 of its 2 rows"},
      {"width 3\nheight 2\nrows\n1\n2x\n", "line 5: row 2: \"2x\" is not a run length (a whole number)"},
      {"width 3\nheight 2\nrows\n1\n-1\n", "line 5: row 2: \"-1\" is not a run length (a whole number)"},
      {"width 3\nheight 2\nrows\n2,1\n1\n", "line 4: row 1: the runs \"2,1\" do not fit in 3 cells"},
      {"width 3\nheight 1\nrows\n1\ncolumns\n1\n4\n", "line 7: column 2: the runs \"4\" do not fit in 1 cells"},
      // What is wrong is what a reader from the left meets first: runs that
      // no longer fit, or a word that is not a run length.
      {"width 3\nheight 1\nrows\n5,x\n", "line 4: row 1: the runs \"5,x\" do not fit in 3 cells"},
      {"width 3\nheight 1\nrows\nx,5\n", "line 4: row 1: \"x\" is not a run length (a whole number)"},
      {"width 5\nheight 1\nrows\n1 1 1 x 1\n", "line 4: row 1: \"x\" is not a run length (a whole number)"},
      {"width 5\nheight 1\nrows\n1 1 1 1 x\n", "line 4: row 1: the runs \"1 1 1 1 x\" do not fit in 5 cells"},
      {"width 3\nheight 1\nrows\n0,0,1,0,1,0,1\n", "line 4: row 1: the runs \"0,0,1,0,1,0,1\" do not fit in 3 cells"},
      {"width 3\nheight 1\nrows\n2147483647\n", "line 4: row 1: the runs \"2147483647\" do not fit in 3 cells"},
      {"width 0\nheight 1\nrows\n1\n", "line 4: row 1: the runs \"1\" do not fit in 0 cells"},
      {"width 1\nheight 1\nrows\n1\nrows\n1\n", "line 5: a second rows section"},
      // The byte order mark takes no line of its own.
      {"\xEF\xBB\xBFwidth x\n", "line 1: the width must be a whole number from 0 to 65535, not \"x\""},
      {std::string("\xFF\xFEw\0i\0", 6), "line 1: the file is UTF-16 text; clue files are read as UTF-8 (or ASCII)"},
  };
  // A failed parse must set the exact message and return false.
  for (const auto& [text, message] : cases) {
    PuzzleClues read;
    std::string error;
    EXPECT_FALSE(ParseNonFile(text, read, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

// A puzzle as webpbn.com exports it.
const char* const WebpbnXml = R"(<?xml version="1.0"?>
<!DOCTYPE pbn SYSTEM "http://webpbn.com/pbn-0.3.dtd">
<puzzleset>
<puzzle type="grid" defaultcolor="white">
<source>webpbn.com</source>
<id>#1</id>
<title>Two dots</title>
<color name="white" char=".">fff</color>
<color name="black" char="X">000</color>
<clues type="columns">
<line><count>1</count></line>
<line></line>
<line><count>1</count></line>
</clues>
<clues type="rows">
<line><count>1</count><count>1</count></line>
<line/>
</clues>
<solution type="goal">
<image>
|X.X|
|...|
</image>
</solution>
</puzzle>
</puzzleset>
)";

// The clues come from the columns and rows elements; an empty <line></line> and <line/> both give
// a line with no runs, and a leading byte order mark is read the same as none.
TEST(ClueFileTest, WebpbnXmlFiles) {
  PuzzleClues read;
  std::string error;
  for (const std::string& text : {std::string(WebpbnXml), "\xEF\xBB\xBF" + std::string(WebpbnXml)}) {
    ASSERT_TRUE(ParsePbnXml(text, read, error)) << error;
    EXPECT_TRUE(SameClues(read, PuzzleClues{3, 2, {{1, 1}, {}}, {{1}, {}, {1}}}));
  }
}

TEST(ClueFileTest, MalformedXmlFilesNameTheirLine) {
  const auto replaced = [](const std::string& from, const std::string& to) {
    std::string text = WebpbnXml;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const auto lines = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "<line/>";
    return text;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"<puzzle></puzzle>", "line 1: the file ends without a <clues type=\"rows\">"},
      {"<puzzle>\n<clues type=\"rows\"><line/></clues>\n</puzzle>\n",
       "line 3: the file ends without a <clues type=\"columns\">"},
      {replaced("<clues type=\"rows\">", "<clues type=\"diagonals\">"),
       "line 15: <clues> of type \"diagonals\", not rows or columns"},
      {replaced("<line><count>1</count><count>1</count></line>", "<line><count color=\"red\">1</count></line>"),
       "line 16: a run of colour \"red\": only black-and-white puzzles can be checked"},
      {replaced("<line><count>1</count><count>1</count></line>", "<line><count>x</count></line>"),
       "line 16: a <count> that is not a run length"},
      {replaced("<line><count>1</count><count>1</count></line>", "<line><count>2</count><count>1</count></line>"),
       "line 16: row 1: the runs \"2,1\" do not fit in 3 cells"},
      {replaced("<line><count>1</count></line>\n</clues>", "<line><count>3</count></line>\n</clues>"),
       "line 13: column 3: the runs \"3\" do not fit in 2 cells"},
      {"<puzzle><clues type=\"columns\">" + lines(65535) + "</clues>\n<clues type=\"rows\">" + lines(1025) +
           "</clues></puzzle>",
       "line 2: the grid has more than 67108864 cells"},
      {"<puzzle><clues type=\"rows\"><line><count>1</count", "line 1: a <clues> element that does not end"},
      {"<puzzle><clues type=\"rows\"><line><count>1</count></line>", "line 1: a <clues> element that does not end"},
  };
  // Each case must fail with exactly its message.
  for (const auto& [text, message] : cases) {
    PuzzleClues read;
    std::string error;
    EXPECT_FALSE(ParsePbnXml(text, read, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

}  // namespace
