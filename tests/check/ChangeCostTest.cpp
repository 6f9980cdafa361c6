// How much a change shows: the pixels' distance from the threshold, and
// what a change does to the shapes around a cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repair/ChangeCost.h"
#include "support/SmallGrids.h"

namespace {

TEST(ChangeCostTest, PixelsNearTheThresholdCostLeast) {
  // Sums 0 (black), 384 (the last filled), 385 (the first empty), 765.
  const PixelGrid pixels{6, 1, {0x000000, 0x808080, 0x818080, 0xFFFFFF, 0x404040, 0xC0C0C0}};
  const std::vector<uint16_t> costs = PixelChangeCosts(pixels);
  ASSERT_EQ(costs.size(), 6u);
  EXPECT_EQ(costs[0], 65535);
  EXPECT_EQ(costs[1], 0);
  EXPECT_EQ(costs[2], 0);
  EXPECT_EQ(costs[3], 65535);
  EXPECT_GT(costs[4], costs[1]);
  EXPECT_LT(costs[4], costs[0]);
  EXPECT_GT(costs[5], costs[2]);
  EXPECT_LT(costs[5], costs[3]);
}

TEST(ChangeCostTest, BlackAndWhiteAloneCostTheSame) {
  const PixelGrid pixels{2, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}};
  const std::vector<uint16_t> costs = PixelChangeCosts(pixels);
  EXPECT_EQ(costs, std::vector<uint16_t>(4, costs[0]));
}

TEST(ChangeCostTest, WhatAChangeDoesToTheShapes) {
  struct Case {
    std::vector<std::string> Rows;  // the cell in the middle changes
    ShapeChange Expected;
    const char* What;
  };
  const Case cases[] = {
      {{"#..", ".#.", "..#"}, ShapeChange::TouchesColour, "a diagonal stroke cut"},
      {{"#..", "...", "..#"}, ShapeChange::TouchesColour, "a diagonal gap closed"},
      {{"#..", "#..", "##."}, ShapeChange::KeepsShapes, "a corner filled: the stroke thicker"},
      {{"...", "##.", "..."}, ShapeChange::KeepsShapes, "a stroke's end cut off"},
      {{"...", ".#.", "..."}, ShapeChange::TouchesColour, "a lone speck removed: a shape lost"},
      {{"...", "...", "..."}, ShapeChange::Isolated, "a lone speck made"},
      {{"###", "###", "###"}, ShapeChange::Isolated, "a hole punched"},
      {{"###", "#.#", "###"}, ShapeChange::TouchesColour, "a hole filled: a shape lost"},
      {{"###", "...", "###"}, ShapeChange::TouchesColour, "two areas joined"},
      {{"##.", "##.", "##."}, ShapeChange::KeepsShapes, "an area's edge moved"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShapeChangeOf(Grid(c.Rows), 4), c.Expected) << c.What;
}

TEST(ChangeCostTest, CellsOnTheEdgeSeeEmptyBeyondIt) {
  // A filled corner cell of a filled 2 × 2 block: cutting it keeps shapes.
  EXPECT_EQ(ShapeChangeOf(Grid({"##", "##"}), 0), ShapeChange::KeepsShapes);
  // A lone speck made in the corner.
  EXPECT_EQ(ShapeChangeOf(Grid({"..", ".."}), 0), ShapeChange::Isolated);
}

}  // namespace
