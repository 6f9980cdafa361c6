// The solver given the picture the clues came from (SolveOptions::
// KnownSolution): it looks for a second solution near the picture first,
// and every verdict stays what the clues alone give.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "solver/Solver.h"
#include "support/Rng.h"
#include "support/SmallGrids.h"

namespace {

SolveResult SolveKnowing(const PuzzleClues& clues, const Bits& picture, bool findEitherCells = false) {
  SolveOptions options;
  options.KnownSolution = picture;
  options.FindEitherCells = findEitherCells;
  return SolvePuzzle(clues, options);
}

void Fill(Bits& bits, int32_t width, int32_t x, int32_t y) {
  bits[static_cast<std::size_t>(y * width + x)] = Cell::Filled;
}

// A picture with a frame, a filled block and a plus: shapes line logic
// settles on their own.
Bits FramedPicture(int32_t size) {
  Bits bits(static_cast<std::size_t>(size * size), Cell::Empty);
  for (int32_t i = 0; i < size; ++i) {
    Fill(bits, size, i, 0);
    Fill(bits, size, i, size - 1);
    Fill(bits, size, 0, i);
    Fill(bits, size, size - 1, i);
  }
  for (int32_t y = 3; y < 9; ++y) {
    for (int32_t x = 3; x < 9; ++x) Fill(bits, size, x, y);
  }
  for (int32_t i = -3; i <= 3; ++i) {
    Fill(bits, size, size - 7 + i, size - 7);
    Fill(bits, size, size - 7, size - 7 + i);
  }
  return bits;
}

// A not-unique picture's answer: a second solution that satisfies every
// clue and differs from the picture, found near it.
void ExpectSecondSolutionNearPicture(const PuzzleClues& clues, const Bits& picture) {
  const SolveResult result = SolveKnowing(clues, picture, true);
  ASSERT_EQ(result.Outcome, Verdict::NotUnique);
  EXPECT_TRUE(result.FoundNearKnown);
  EXPECT_EQ(result.First, picture);
  EXPECT_NE(result.Second, picture);
  EXPECT_TRUE(SatisfiesClues(clues, result.Second));
  EXPECT_GT(result.EitherCount, 0);
  // The clues alone give the same verdict.
  EXPECT_EQ(SolvePuzzle(clues).Outcome, Verdict::NotUnique);
}

TEST(NearPictureTest, ACheckerInALargePictureIsASecondSolutionNearIt) {
  const int32_t size = 80;
  Bits picture = FramedPicture(size);
  Fill(picture, size, 50, 20);
  Fill(picture, size, 51, 21);
  const PuzzleClues clues = CluesOf(size, size, picture);
  ASSERT_NO_FATAL_FAILURE(ExpectSecondSolutionNearPicture(clues, picture));
  const SolveResult result = SolveKnowing(clues, picture, true);
  // The checker turned over, and nothing else.
  EXPECT_EQ(result.EitherCount, 4);
}

TEST(NearPictureTest, AStrokeThatCanShiftIsASecondSolutionNearIt) {
  // A slanted one-cell stroke whose steps can swap (a staircase of
  // 4-cell treads), beside shapes that are settled.
  const int32_t size = 60;
  Bits picture = FramedPicture(size);
  for (int32_t i = 0; i < 12; ++i) Fill(picture, size, 20 + i, 30 + i / 4);
  const PuzzleClues clues = CluesOf(size, size, picture);
  ASSERT_NO_FATAL_FAILURE(ExpectSecondSolutionNearPicture(clues, picture));
}

TEST(NearPictureTest, UniquePicturesStayUnique) {
  for (const int32_t size : {20, 40, 90}) {
    const Bits picture = FramedPicture(size);
    const PuzzleClues clues = CluesOf(size, size, picture);
    const SolveResult result = SolveKnowing(clues, picture);
    ASSERT_EQ(result.Outcome, Verdict::Unique) << size;
    EXPECT_EQ(result.First, picture);
    EXPECT_FALSE(result.FoundNearKnown);
  }
}

// SolveOptions::NearWork bounds the look near the picture, never the
// verdict: with none at all the whole search finds the stroke's other
// solution, and a unique picture stays unique.
TEST(NearPictureTest, TheNearWorkBoundsTheLookButNotTheVerdict) {
  const int32_t size = 60;
  Bits stroke = FramedPicture(size);
  for (int32_t i = 0; i < 12; ++i) Fill(stroke, size, 20 + i, 30 + i / 4);
  const Bits framed = FramedPicture(size);
  for (const std::size_t work : {std::size_t{0}, std::size_t{1} << 30}) {
    SolveOptions options;
    options.NearWork = work;
    options.KnownSolution = stroke;
    const PuzzleClues strokeClues = CluesOf(size, size, stroke);
    const SolveResult notUnique = SolvePuzzle(strokeClues, options);
    ASSERT_EQ(notUnique.Outcome, Verdict::NotUnique) << work;
    EXPECT_EQ(notUnique.FoundNearKnown, work > 0);
    EXPECT_TRUE(SatisfiesClues(strokeClues, notUnique.Second));
    EXPECT_NE(notUnique.Second, stroke);
    options.KnownSolution = framed;
    EXPECT_EQ(SolvePuzzle(CluesOf(size, size, framed), options).Outcome, Verdict::Unique) << work;
  }
}

TEST(NearPictureTest, AGridThatIsNotASolutionIsIgnored) {
  const int32_t size = 20;
  const Bits picture = FramedPicture(size);
  const PuzzleClues clues = CluesOf(size, size, picture);
  Bits wrong = picture;
  wrong[wrong.size() / 2] = Flipped(wrong[wrong.size() / 2]);
  const SolveResult result = SolveKnowing(clues, wrong);
  ASSERT_EQ(result.Outcome, Verdict::Unique);
  EXPECT_EQ(result.First, picture);
}

// Random grids of the exhaustively grouped shapes: with the grid as the
// known solution the verdict is the one every grid of its clues gives, the
// same as without it, and a second solution is one of the group's.
TEST(NearPictureTest, RandomSmallGridsAgreeWithEveryGridAndWithoutThePicture) {
  Rng rng(9001u);
  const std::pair<int32_t, int32_t> shapes[] = {{4, 4}, {3, 5}, {5, 3}, {2, 8}};
  int32_t notUnique = 0;
  for (const auto& [width, height] : shapes) {
    const std::map<ClueKey, Grids> groups = GroupsOfEveryGrid(width, height);
    for (int round = 0; round < 400; ++round) {
      const Bits picture = BitsOfCode(width * height, rng() % (1u << (width * height)));
      const PuzzleClues clues = CluesOf(width, height, picture);
      const Grids& grids = groups.at({clues.Rows, clues.Columns});
      const SolveResult knowing = SolveKnowing(clues, picture, true);
      const SolveResult plain = SolvePuzzle(clues);
      const std::string what = testing::PrintToString(picture);
      ASSERT_EQ(knowing.Outcome, grids.size() == 1 ? Verdict::Unique : Verdict::NotUnique) << what;
      ASSERT_EQ(plain.Outcome, knowing.Outcome) << what;
      EXPECT_EQ(knowing.First, picture) << what;
      if (grids.size() == 1) continue;
      ++notUnique;
      EXPECT_NE(knowing.Second, picture) << what;
      EXPECT_TRUE(std::find(grids.begin(), grids.end(), knowing.Second) != grids.end()) << what;
    }
  }
  // Not-unique grids occur often enough for the comparison to mean something.
  EXPECT_GT(notUnique, 200);
}

}  // namespace
