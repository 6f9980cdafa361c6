#include "puzzle/ThresholdCells.h"

#include <gtest/gtest.h>

namespace {

uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) { return (red << 16) | (green << 8) | blue; }

TEST(ThresholdCells, SumOfAtMost384IsFilled) {
  struct Case {
    uint32_t Pixel;
    int32_t Cell;
  };
  const Case cases[] = {
      {Rgb(128, 128, 128), 1},
      {Rgb(128, 128, 129), 0},
      {Rgb(0, 0, 0), 1},
      {Rgb(255, 255, 255), 0},
      {Rgb(255, 0, 0), 1},
      {Rgb(0, 255, 0), 1},
      {Rgb(0, 0, 255), 1},
      {Rgb(255, 255, 0), 0},
      {Rgb(0, 255, 255), 0},
      {Rgb(255, 0, 255), 0},
      {Rgb(255, 129, 0), 1},
      {Rgb(255, 130, 0), 0},
      {0xFF000000u, 1},  // the top byte is never read
      {0xFF000000u | Rgb(255, 255, 255), 0},
  };
  for (const Case& c : cases) {
    PixelGrid pixels{1, 1, {c.Pixel}};
    CellGrid cells;
    ThresholdCells(pixels, cells);
    ASSERT_EQ(cells.Values.size(), 1u);
    EXPECT_EQ(cells.Values[0], c.Cell) << std::hex << c.Pixel;
    // The rule itself, as the stage and the repair's check of its file read it.
    EXPECT_EQ(IsFilledPixel(c.Pixel), c.Cell == FilledCellValue) << std::hex << c.Pixel;
  }
}

TEST(ThresholdCells, KeepsTheShapeAndIndexOfThePicture) {
  // 3 × 2: the cell at (x, y) belongs to the pixel at x + y × 3.
  PixelGrid pixels{3, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000}};
  CellGrid cells;
  ThresholdCells(pixels, cells);
  EXPECT_EQ(cells.Width, 3);
  EXPECT_EQ(cells.Height, 2);
  EXPECT_EQ(cells.Values, (std::vector<int32_t>{1, 0, 0, 0, 0, 1}));
}

TEST(ThresholdCells, ASecondCallLeavesNoTraceOfTheFirst) {
  CellGrid cells;
  PixelGrid big{4, 4, std::vector<uint32_t>(16, 0)};
  ThresholdCells(big, cells);
  PixelGrid small{1, 1, {0xFFFFFF}};
  ThresholdCells(small, cells);
  EXPECT_EQ(cells.Width, 1);
  EXPECT_EQ(cells.Height, 1);
  EXPECT_EQ(cells.Values, std::vector<int32_t>{0});
}

TEST(ThresholdCellsDeathTest, AGridWhoseValuesDoNotMatchItsShapeEndsTheRun) {
  PixelGrid broken{3, 3, std::vector<uint32_t>(4, 0)};
  CellGrid cells;
  EXPECT_EXIT(ThresholdCells(broken, cells), testing::ExitedWithCode(3), "index out of range");
}

}  // namespace
