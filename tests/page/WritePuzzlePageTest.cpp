#include "page/WritePuzzlePage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Utf.h"
#include "platform/Platform.h"
#include "settings/PageSettings.h"
#include "support/PageLines.h"
#include "support/TempDir.h"
#include "support/TestData.h"

namespace {

class WritePuzzlePageTest : public testing::Test {
 protected:
  void SetUp() override {
    PageSettings = PageSettingsRecord{u" ", u"<BR>", u"#FFFFFF", u"#000000", u"14", u"border=1"};
  }
  // Writes the page of `cells` with the given clues and reads it back.
  std::string Write(const CellGrid& cells, const ClueList& rows, const ClueList& columns) {
    WritePuzzlePage(WideFromUtf8(PagePath()), cells, rows, columns);
    return ReadFileBytes(PagePath());
  }
  std::string PagePath() const { return Folder / "cat.html"; }

  static CellGrid WorkedGrid() { return CellGrid{2, 3, {1, 0, 0, 0, 1, 1}}; }
  static ClueList WorkedRows() { return {u"1", u"&nbsp", u"2"}; }
  static ClueList WorkedColumns() { return {u"1<BR>1", u"1"}; }

  TempDir Folder;
};

TEST_F(WritePuzzlePageTest, WorkedExampleByteForByte) {
  const std::string page = Write(WorkedGrid(), WorkedRows(), WorkedColumns());
  EXPECT_EQ(page, ReadFileBytes(TestDataDir() + "/pages/worked-example.html"));
  EXPECT_EQ(page.size(), 920u);
  EXPECT_EQ(PageLines(page).size(), 36u);
  EXPECT_EQ(page.substr(18, 17), "<TR><TD>\x81\x40</TD>\r\n");
}

TEST_F(WritePuzzlePageTest, LineCountFollowsTheShape) {
  struct Shape {
    int32_t Width, Height;
  };
  for (const Shape shape : {Shape{1, 1}, Shape{2, 3}, Shape{7, 1}, Shape{1, 9}, Shape{13, 11}}) {
    const std::size_t count = static_cast<std::size_t>(shape.Width) * static_cast<std::size_t>(shape.Height);
    const CellGrid cells{shape.Width, shape.Height, std::vector<int32_t>(count, 1)};
    const std::string page = Write(cells, ClueList(static_cast<std::size_t>(shape.Height), u"x"),
                                   ClueList(static_cast<std::size_t>(shape.Width), u"y"));
    const std::size_t expected =
        2 * (4 + count + static_cast<std::size_t>(shape.Height) * 2 + static_cast<std::size_t>(shape.Width));
    EXPECT_EQ(PageLines(page).size(), expected) << shape.Width << " x " << shape.Height;
  }
}

TEST_F(WritePuzzlePageTest, SettingsAreWrittenUnchanged) {
  PageSettings.BorderStyle = u"";
  PageSettings.CellSize = u"";
  PageSettings.FillColor = u"red\" onclick=\"x";
  PageSettings.EmptyColor = u"白";
  const std::vector<std::string> lines = PageLines(Write(CellGrid{1, 1, {1}}, {u"1"}, {u"1"}));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "<TABLE >");
  EXPECT_EQ(lines[2], "<TD valign=\"bottom\" align=\"center\" width=\"\">1</td>");
  EXPECT_EQ(lines[4], "<TR height=\"\"><TD align=\"right\">1</TD>");
  EXPECT_EQ(lines[5], "<TD>&nbsp</TD>");
  EXPECT_EQ(lines[13], "<TD bgcolor=\"red\" onclick=\"x\">\x81\x40</TD>");
  EXPECT_EQ(lines[15], "</TABLE><P>");

  PageSettings.BorderStyle = u"border=\"0\"  cellspacing=0";
  const std::vector<std::string> emptyCell = PageLines(Write(CellGrid{1, 1, {0}}, {u"&nbsp"}, {u"&nbsp"}));
  EXPECT_EQ(emptyCell[0], "<TABLE border=\"0\"  cellspacing=0>");
  EXPECT_EQ(emptyCell[13], "<TD bgcolor=\"\x94\x92\">\x81\x40</TD>");  // 白 in code page 932
}

TEST_F(WritePuzzlePageTest, AnyValueAboveZeroIsFilled) {
  const std::vector<std::string> lines =
      PageLines(Write(CellGrid{4, 1, {2, 1, 0, -1}}, {u"r"}, {u"a", u"b", u"c", u"d"}));
  ASSERT_EQ(lines.size(), 2u * (4 + 4 + 6));
  EXPECT_EQ(lines[14 + 8], "<TD bgcolor=\"#000000\">\x81\x40</TD>");
  EXPECT_EQ(lines[14 + 9], "<TD bgcolor=\"#000000\">\x81\x40</TD>");
  EXPECT_EQ(lines[14 + 10], "<TD bgcolor=\"#FFFFFF\">\x81\x40</TD>");
  EXPECT_EQ(lines[14 + 11], "<TD bgcolor=\"#FFFFFF\">\x81\x40</TD>");
}

TEST_F(WritePuzzlePageTest, ReplacesALongerEarlierPageCompletely) {
  WriteFileBytes(PagePath(), std::string(100000, 'z'));
  EXPECT_EQ(Write(WorkedGrid(), WorkedRows(), WorkedColumns()).size(), 920u);
  EXPECT_EQ(ListFolder(Folder.Path), std::vector<std::string>{"cat.html"});
}

TEST_F(WritePuzzlePageTest, ABigPageIsWholeAcrossBufferBoundaries) {
  const int32_t side = 300;  // about 4 MB of page, several buffers
  std::vector<int32_t> values(static_cast<std::size_t>(side * side));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>((i * 7919) % 3 == 0);
  const std::string page = Write(CellGrid{side, side, values}, ClueList(side, u"1 2"), ClueList(side, u"3"));
  const std::vector<std::string> lines = PageLines(page);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * (4 + side + side * (side + 2))));
  // The last cell of the solution table, just before its row end.
  EXPECT_EQ(lines[lines.size() - 3],
            values.back() == 1 ? "<TD bgcolor=\"#000000\">\x81\x40</TD>" : "<TD bgcolor=\"#FFFFFF\">\x81\x40</TD>");
}

TEST_F(WritePuzzlePageTest, EveryColourCellIsRightForColoursOfAnyLength) {
  // Colour cell lines of equal length (short, at the 32- and 64-byte edges,
  // longer) and of unequal length, over a grid that crosses several buffers.
  struct Colours {
    std::u16string Fill, Empty;
  };
  const Colours cases[] = {
      {u"#000000", u"#FFFFFF"},                              // 31-byte lines, the default
      {u"#0000000", u"#FFFFFFF"},                            // 32
      {u"#00000000", u"#FFFFFFFF"},                          // 33
      {std::u16string(40, u'a'), std::u16string(40, u'b')},  // 64
      {std::u16string(41, u'a'), std::u16string(41, u'b')},  // 65
      {u"black", u"#FFFFFF"},                                // unequal
      {u"黒", u"white"},                                     // unequal after conversion
  };
  const int32_t width = 301;
  const int32_t height = 240;
  std::vector<int32_t> values(static_cast<std::size_t>(width * height));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>((i * 7919 + i / 5) % 3 == 0);
  const CellGrid cells{width, height, values};
  for (const Colours& colours : cases) {
    PageSettings.FillColor = colours.Fill;
    PageSettings.EmptyColor = colours.Empty;
    const std::string fillLine = "<TD bgcolor=\"" + ToAnsi(colours.Fill) + "\">\x81\x40</TD>";
    const std::string emptyLine = "<TD bgcolor=\"" + ToAnsi(colours.Empty) + "\">\x81\x40</TD>";
    const std::vector<std::string> lines = PageLines(Write(cells, ClueList(height, u"1"), ClueList(width, u"2")));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * (4 + width + height * (width + 2))));
    // The solution table starts halfway; each of its rows is a row start
    // line, the cells and a row end line, after the table's header lines.
    std::size_t at = lines.size() / 2 + 3 + static_cast<std::size_t>(width);
    int wrong = 0;
    for (int32_t y = 0; y < height; ++y) {
      ++at;  // row start
      for (int32_t x = 0; x < width; ++x, ++at) {
        const bool filled = values[static_cast<std::size_t>(y * width + x)] > 0;
        if (lines[at] != (filled ? fillLine : emptyLine)) ++wrong;
      }
      if (lines[at++] != "</TR>") ++wrong;
    }
    EXPECT_EQ(wrong, 0) << ToAnsi(colours.Fill);
    EXPECT_EQ(lines.back(), "</TABLE><P>");
  }
}

TEST_F(WritePuzzlePageTest, APageKeepsNoMoreRoomOnDiskThanItNeeds) {
  // Cell lines of unequal length: the room reserved for the page counts the
  // longer line for every cell, so it is larger than the page, and the rest
  // is given back.
  PageSettings.FillColor = u"black";
  const int32_t side = 300;
  const std::string page =
      Write(CellGrid{side, side, std::vector<int32_t>(side * side, 1)}, ClueList(side, u"300"), ClueList(side, u"300"));
  struct stat status {};
  ASSERT_EQ(stat(PagePath().c_str(), &status), 0);
  EXPECT_LT(static_cast<uint64_t>(status.st_blocks) * 512, page.size() + 64 * 1024);
}

using WritePuzzlePageDeathTest = WritePuzzlePageTest;

TEST_F(WritePuzzlePageDeathTest, APagePathThatIsADirectoryEndsTheRun) {
  mkdir(PagePath().c_str(), 0755);
  EXPECT_EXIT(Write(WorkedGrid(), WorkedRows(), WorkedColumns()), testing::ExitedWithCode(3),
              "cannot create the page file\\): .*cat.html");
}

TEST_F(WritePuzzlePageDeathTest, AReadOnlyPageIsNotReplaced) {
  WriteFileBytes(PagePath(), "old page");
  chmod(PagePath().c_str(), 0444);
  EXPECT_EXIT(Write(WorkedGrid(), WorkedRows(), WorkedColumns()), testing::ExitedWithCode(3),
              "cannot create the page file\\): .*cat.html");
  EXPECT_EQ(ReadFileBytes(PagePath()), "old page");
}

TEST_F(WritePuzzlePageDeathTest, AClueListShorterThanTheGridEndsTheRunAndKeepsTheOldPage) {
  WriteFileBytes(PagePath(), "old page");
  EXPECT_EXIT(Write(WorkedGrid(), {u"1"}, WorkedColumns()), testing::ExitedWithCode(3), "index out of range");
  EXPECT_EQ(ReadFileBytes(PagePath()), "old page");
  EXPECT_EQ(ListFolder(Folder.Path), std::vector<std::string>{"cat.html"}) << "no partial page may stay behind";
}

TEST_F(WritePuzzlePageDeathTest, AFailedWriteEndsTheRunAndKeepsTheOldPage) {
  // A file size limit makes the writes fail part way, as a full disk would.
  WriteFileBytes(PagePath(), "old page");
  const CellGrid cells{200, 200, std::vector<int32_t>(40000, 1)};
  const auto writeWithLimit = [&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    Write(cells, ClueList(200, u"200"), ClueList(200, u"200"));
  };
  EXPECT_EXIT(writeWithLimit(), testing::ExitedWithCode(3),
              "cannot write the page file\\): .*cat.html: File too large");
  EXPECT_EQ(ReadFileBytes(PagePath()), "old page");
  EXPECT_EQ(ListFolder(Folder.Path), std::vector<std::string>{"cat.html"}) << "no partial page may stay behind";
}

TEST_F(WritePuzzlePageTest, APageNamedByALinkReplacesTheLinkedFile) {
  const std::string real = Folder / "real.html";
  WriteFileBytes(real, "old");
  ASSERT_EQ(symlink(real.c_str(), PagePath().c_str()), 0);
  Write(WorkedGrid(), WorkedRows(), WorkedColumns());
  EXPECT_EQ(ReadFileBytes(real).size(), 920u);
  struct stat status;
  ASSERT_EQ(lstat(PagePath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

}  // namespace
