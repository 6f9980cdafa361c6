#include "puzzle/BuildClues.h"

#include <gtest/gtest.h>

#include "settings/PageSettings.h"
#include "support/Rng.h"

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
  const CellGrid cells = Grid(5, 3,
                              {1, 1, 0, 1, 0,  //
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
  BuildClues(Grid(3, 3,
                  {1, 0, 1,  //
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

// The clue of one line, cell by cell, as a person would read it off.
std::u16string ReferenceClue(const std::vector<int32_t>& line, const std::u16string& separator) {
  std::u16string clue;
  int32_t run = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == 1) {
      ++run;
    } else if (run > 0) {
      const std::string digits = std::to_string(run);
      if (!clue.empty()) clue += separator;
      clue += std::u16string(digits.begin(), digits.end());
      run = 0;
    }
  }
  return clue.empty() ? u"&nbsp" : clue;
}

TEST_F(BuildCluesTest, AgreesWithACellByCellReadingOnRandomGrids) {
  // Widths and heights around the 64-cell words the builder works in, grids
  // from sparse to dense, with long runs, and values other than 0 and 1.
  Rng rng(20261213);
  const int32_t sides[] = {1, 2, 7, 63, 64, 65, 127, 128, 129, 200};
  int grids = 0;
  for (const int32_t width : sides) {
    for (const int32_t height : sides) {
      for (const uint32_t density : {0u, 10u, 50u, 90u, 100u}) {
        if ((width + height + static_cast<int32_t>(density)) % 3 != 0 && width > 7 && height > 7) continue;
        std::vector<int32_t> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // Runs of random length, so lines hold both long and short runs.
        int32_t value = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
          if (rng() % 8 == 0) value = rng() % 100 < density ? 1 : 0;
          values[i] = rng() % 97 == 0 ? static_cast<int32_t>(rng() % 5) - 2 : value;
        }
        BuildClues(Grid(width, height, values), Rows, Columns);
        ASSERT_EQ(Rows.size(), static_cast<std::size_t>(height));
        ASSERT_EQ(Columns.size(), static_cast<std::size_t>(width));
        for (int32_t y = 0; y < height; ++y) {
          const auto first = values.begin() + static_cast<std::ptrdiff_t>(y) * width;
          ASSERT_EQ(Rows[static_cast<std::size_t>(y)], ReferenceClue({first, first + width}, u" "))
              << width << " x " << height << " row " << y;
        }
        for (int32_t x = 0; x < width; ++x) {
          std::vector<int32_t> column;
          for (int32_t y = 0; y < height; ++y) column.push_back(values[static_cast<std::size_t>(y * width + x)]);
          ASSERT_EQ(Columns[static_cast<std::size_t>(x)], ReferenceClue(column, u"<BR>"))
              << width << " x " << height << " column " << x;
        }
        ++grids;
      }
    }
  }
  EXPECT_GT(grids, 100);
}

}  // namespace
