#include "puzzle/BuildClues.h"

#include <gtest/gtest.h>

#include "settings/PageSettings.h"

namespace {

class BuildCluesTest : public testing::Test {
 protected:
  void SetUp() override {
    PageSettings.SplitRowChar = u" ";
    PageSettings.SplitColChar = u"<BR>";
  }
  static CellGrid Grid(int32_t width, int32_t height, std::vector<int32_t> values) {
    return CellGrid{width, height, std::move(values)};
  }
  ClueList Rows, Columns;
};

TEST_F(BuildCluesTest, WorkedExampleOfFiveByThree) {
  const CellGrid cells = Grid(5, 3, {1, 1, 0, 1, 0,  //
                                     0, 0, 0, 0, 0,  //
                                     1, 0, 0, 1, 1});
  BuildClues(cells, Rows, Columns);
  EXPECT_EQ(Rows, (ClueList{u"2 1", u"&nbsp", u"1 2"}));
  EXPECT_EQ(Columns, (ClueList{u"1<BR>1", u"1", u"&nbsp", u"1<BR>1", u"1"}));
}

TEST_F(BuildCluesTest, LinesOfOneRow) {
  struct Case {
    std::vector<int32_t> Cells;
    std::u16string Clue;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 1}, u"5"},
      {{0, 0, 0, 0, 0}, u"&nbsp"},
      {{1, 0, 1, 0, 1}, u"1 1 1"},
      {{0, 0, 0, 0, 1}, u"1"},
      {{2, 1, -1, 1, 1}, u"1 2"},  // only the value 1 is filled
      {std::vector<int32_t>(12, 1), u"12"},
  };
  for (const Case& c : cases) {
    const int32_t width = static_cast<int32_t>(c.Cells.size());
    BuildClues(Grid(width, 1, c.Cells), Rows, Columns);
    ASSERT_EQ(Rows.size(), 1u);
    EXPECT_EQ(Rows[0], c.Clue);
    // The same line as a column gives the same numbers.
    BuildClues(Grid(1, width, c.Cells), Rows, Columns);
    ASSERT_EQ(Columns.size(), 1u);
    std::u16string expected = c.Clue;
    for (std::size_t at; (at = expected.find(u' ')) != std::u16string::npos;) expected.replace(at, 1, u"<BR>");
    EXPECT_EQ(Columns[0], expected);
  }
}

TEST_F(BuildCluesTest, SingleCell) {
  BuildClues(Grid(1, 1, {1}), Rows, Columns);
  EXPECT_EQ(Rows, ClueList{u"1"});
  EXPECT_EQ(Columns, ClueList{u"1"});
  BuildClues(Grid(1, 1, {0}), Rows, Columns);
  EXPECT_EQ(Rows, ClueList{u"&nbsp"});
  EXPECT_EQ(Columns, ClueList{u"&nbsp"});
}

TEST_F(BuildCluesTest, SeparatorsComeFromTheSettingsWhole) {
  PageSettings.SplitRowChar = u"、";
  PageSettings.SplitColChar = u" -- ";
  BuildClues(Grid(3, 3, {1, 0, 1,  //
                         0, 0, 0,  //
                         1, 0, 1}),
             Rows, Columns);
  EXPECT_EQ(Rows, (ClueList{u"1、1", u"&nbsp", u"1、1"}));
  EXPECT_EQ(Columns, (ClueList{u"1 -- 1", u"&nbsp", u"1 -- 1"}));
}

TEST_F(BuildCluesTest, ASecondCallTakesTheNewSizes) {
  BuildClues(Grid(4, 2, std::vector<int32_t>(8, 1)), Rows, Columns);
  BuildClues(Grid(1, 1, {0}), Rows, Columns);
  EXPECT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Columns.size(), 1u);
}

TEST_F(BuildCluesTest, LongRunsInPlainDecimal) {
  BuildClues(Grid(1234, 1, std::vector<int32_t>(1234, 1)), Rows, Columns);
  EXPECT_EQ(Rows[0], u"1234");
}

}  // namespace
