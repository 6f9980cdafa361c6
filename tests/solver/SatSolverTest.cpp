#include "solver/SatSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include "support/Rng.h"
#include "support/SmallGrids.h"

namespace {

bool Holds(const Grids& grids, const Bits& grid) { return std::find(grids.begin(), grids.end(), grid) != grids.end(); }

// The verdict and solutions of the SAT solver against the full list of
// solutions.
void ExpectSatAnswer(const SatResult& result, const Grids& solutions, const std::string& what) {
  ASSERT_TRUE(Holds(solutions, result.First)) << what;
  if (solutions.size() == 1) {
    EXPECT_EQ(result.Outcome, Verdict::Unique) << what;
    EXPECT_TRUE(result.Second.empty()) << what;
    return;
  }
  EXPECT_EQ(result.Outcome, Verdict::NotUnique) << what;
  EXPECT_TRUE(Holds(solutions, result.Second)) << what;
  EXPECT_NE(result.First, result.Second) << what;
}

// The whole solver, handing over to the SAT solver at once, against the
// full list of solutions: the verdict, both solutions and exactly the
// cells that go either way.
void ExpectSolverAnswer(const SolveResult& result, const Grids& solutions, const std::string& what) {
  ASSERT_TRUE(Holds(solutions, result.First)) << what;
  if (solutions.size() == 1) {
    EXPECT_EQ(result.Outcome, Verdict::Unique) << what;
    return;
  }
  ASSERT_EQ(result.Outcome, Verdict::NotUnique) << what;
  EXPECT_TRUE(Holds(solutions, result.Second)) << what;
  EXPECT_NE(result.First, result.Second) << what;
  ASSERT_EQ(result.CellStatus.size(), result.First.size()) << what;
  EXPECT_EQ(result.OpenCount, 0) << what;
  for (std::size_t i = 0; i < result.First.size(); ++i) {
    const bool either = std::any_of(solutions.begin(), solutions.end(),
                                    [&](const Bits& other) { return other[i] != solutions.front()[i]; });
    EXPECT_EQ(result.CellStatus[i], either ? EitherStatus::Either : EitherStatus::Fixed) << what << " cell " << i;
  }
}

SatOptions WithKnownCells(std::span<const CellState> known) {
  SatOptions options;
  options.Known = known;
  return options;
}

SolveOptions SatAtOnce() {
  SolveOptions options;
  options.FindEitherCells = true;
  options.SatHandoverWork = 0;
  return options;
}

class SatSolverTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!SatSolverBuiltIn()) GTEST_SKIP() << "built without the SAT solver (CaDiCaL)";
  }
};

TEST(SatSolverAbsentTest, WithoutTheLibraryEveryAnswerIsUndecided) {
  if (SatSolverBuiltIn()) GTEST_SKIP() << "built with the SAT solver";
  const PuzzleClues clues = CluesOf(2, 2, {1, 1, 1, 0});
  EXPECT_FALSE(SatSolverCanTake(clues));
  EXPECT_EQ(DecideBySat(clues).Outcome, Verdict::Undecided);
  // The search alone decides, whatever the handover says.
  EXPECT_EQ(SolvePuzzle(clues, SatAtOnce()).Outcome, Verdict::Unique);
}

TEST_F(SatSolverTest, EveryGridOfSmallShapes) {
  // 4 x 4 goes through the whole solver below.
  const std::pair<int32_t, int32_t> shapes[] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 3},
                                                {2, 6}, {6, 2}, {3, 4}, {4, 3}, {3, 5}};
  for (const auto& [width, height] : shapes) {
    for (const auto& [key, grids] : GroupsOfEveryGrid(width, height)) {
      const PuzzleClues clues{width, height, key.first, key.second};
      const std::string what =
          std::to_string(width) + "x" + std::to_string(height) + " grid " + testing::PrintToString(grids.front());
      ASSERT_NO_FATAL_FAILURE(ExpectSatAnswer(DecideBySat(clues), grids, what));
    }
  }
}

TEST_F(SatSolverTest, TheSolverHandingOverAtOnceFindsTheSameAnswers) {
  int32_t decidedBySat = 0;
  for (const auto& [key, grids] : GroupsOfEveryGrid(4, 4)) {
    const PuzzleClues clues{4, 4, key.first, key.second};
    const SolveResult result = SolvePuzzle(clues, SatAtOnce());
    ASSERT_NO_FATAL_FAILURE(ExpectSolverAnswer(result, grids, "grid " + testing::PrintToString(grids.front())));
    decidedBySat += result.SatDecided ? 1 : 0;
  }
  // Line logic and probing settle most small puzzles before any search; the
  // rest went to the SAT solver.
  EXPECT_GE(decidedBySat, 20);
}

TEST_F(SatSolverTest, RandomLargerGridsAgreeWithTheSearch) {
  Rng rng(77u);
  SolveOptions searchOnly;
  searchOnly.FindEitherCells = true;
  searchOnly.SatHandoverWork = std::numeric_limits<std::size_t>::max();
  int32_t verdicts[2] = {0, 0};
  int32_t decidedBySat = 0;
  for (int round = 0; round < 300; ++round) {
    const int32_t width = 5 + static_cast<int32_t>(rng() % 8);
    const int32_t height = 5 + static_cast<int32_t>(rng() % 8);
    const uint32_t percent = 30 + rng() % 41;
    Bits picture(static_cast<std::size_t>(width * height));
    for (Cell& bit : picture) bit = rng() % 100 < percent ? Cell::Filled : Cell::Empty;
    const PuzzleClues clues = CluesOf(width, height, picture);
    const SolveResult search = SolvePuzzle(clues, searchOnly);
    const SatResult sat = DecideBySat(clues);
    const std::string what = "picture " + testing::PrintToString(picture);
    ASSERT_EQ(sat.Outcome, search.Outcome) << what;
    EXPECT_TRUE(SatisfiesClues(clues, sat.First)) << what;
    if (sat.Outcome == Verdict::NotUnique) {
      EXPECT_TRUE(SatisfiesClues(clues, sat.Second)) << what;
      EXPECT_NE(sat.First, sat.Second) << what;
    } else {
      EXPECT_EQ(sat.First, picture) << what;
    }
    // What the solver knows and the solution it found only shorten the
    // SAT solver's way to the same verdict.
    SatOptions known;
    known.KnownSolution = search.First;
    EXPECT_EQ(DecideBySat(clues, known).Outcome, search.Outcome) << what;
    ++verdicts[sat.Outcome == Verdict::Unique ? 0 : 1];
    // The whole solver handing over at once: the same verdict, and the same
    // cells go either way.
    const SolveResult handedOver = SolvePuzzle(clues, SatAtOnce());
    ASSERT_EQ(handedOver.Outcome, search.Outcome) << what;
    EXPECT_EQ(handedOver.CellStatus, search.CellStatus) << what;
    EXPECT_EQ(handedOver.EitherCount, search.EitherCount) << what;
    decidedBySat += handedOver.SatDecided ? 1 : 0;
  }
  EXPECT_GT(verdicts[0], 30);
  EXPECT_GT(verdicts[1], 30);
  EXPECT_GT(decidedBySat, 20);  // those the root does not settle
}

TEST_F(SatSolverTest, SmallPuzzlesWithKnownVerdicts) {
  struct Case {
    const char* Name;
    PuzzleClues Clues;
    Verdict Outcome;
  };
  const Case cases[] = {
      {"one empty cell", {1, 1, {{}}, {{}}}, Verdict::Unique},
      {"one filled cell", {1, 1, {{1}}, {{1}}}, Verdict::Unique},
      {"a full row of three", {3, 1, {{3}}, {{1}, {1}, {1}}}, Verdict::Unique},
      {"the diagonal", {2, 2, {{1}, {1}}, {{1}, {1}}}, Verdict::NotUnique},
      {"a blank grid", {4, 3, {{}, {}, {}}, {{}, {}, {}, {}}}, Verdict::Unique},
      {"more filled in rows than in columns", {2, 2, {{2}, {1}}, {{1}, {1}}}, Verdict::NoSolution},
      {"crossing lines disagree", {3, 3, {{3}, {}, {3}}, {{1, 1}, {3}, {1, 1}}}, Verdict::NoSolution},
      {"every line fits, the whole does not", {3, 3, {{1}, {1}, {1}}, {{1, 1}, {}, {2}}}, Verdict::NoSolution},
      {"two runs in a row of three", {3, 2, {{1, 1}, {}}, {{1}, {}, {1}}}, Verdict::Unique},
  };
  // Runs that do not fit their line: SolvePuzzle calls that a problem
  // before any solving, and the SAT solver finds no solution.
  EXPECT_EQ(DecideBySat({3, 1, {{2, 1}}, {{1}, {1}, {1}}}).Outcome, Verdict::NoSolution);
  EXPECT_EQ(DecideBySat({2, 1, {{3}}, {{1}, {1}}}).Outcome, Verdict::NoSolution);
  for (const Case& c : cases) {
    const SatResult result = DecideBySat(c.Clues);
    EXPECT_EQ(result.Outcome, c.Outcome) << c.Name;
    EXPECT_EQ(SolvePuzzle(c.Clues, SatAtOnce()).Outcome, c.Outcome) << c.Name;
    if (c.Outcome == Verdict::NoSolution) {
      EXPECT_TRUE(result.First.empty()) << c.Name;
    } else {
      EXPECT_TRUE(SatisfiesClues(c.Clues, result.First)) << c.Name;
    }
  }
}

TEST_F(SatSolverTest, KnownCellsNarrowTheSolutions) {
  // The diagonal puzzle has two solutions; fixing its top left cell leaves
  // one, and fixing it against both leaves none.
  const PuzzleClues clues{2, 2, {{1}, {1}}, {{1}, {1}}};
  const std::vector<CellState> topLeftFilled{CellState::Filled, CellState::Unknown, CellState::Unknown,
                                             CellState::Unknown};
  SatResult result = DecideBySat(clues, WithKnownCells(topLeftFilled));
  EXPECT_EQ(result.Outcome, Verdict::Unique);
  EXPECT_EQ(result.First, BitsOf({1, 0, 0, 1}));
  const std::vector<CellState> againstBoth{CellState::Filled, CellState::Filled, CellState::Unknown,
                                           CellState::Unknown};
  EXPECT_EQ(DecideBySat(clues, WithKnownCells(againstBoth)).Outcome, Verdict::NoSolution);
  const Bits given = BitsOf({0, 1, 1, 0});
  SatOptions withSolution;
  withSolution.KnownSolution = given;
  result = DecideBySat(clues, withSolution);
  EXPECT_EQ(result.Outcome, Verdict::NotUnique);
  EXPECT_EQ(result.First, given);
  EXPECT_EQ(result.Second, BitsOf({1, 0, 0, 1}));
}

TEST_F(SatSolverTest, ADeadlineThatHasPassedLeavesThePuzzleUndecided) {
  Rng rng(3u);
  Bits picture(40 * 40);
  for (Cell& bit : picture) bit = rng() % 2 == 1 ? Cell::Filled : Cell::Empty;
  SatOptions options;
  options.Deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  EXPECT_EQ(DecideBySat(CluesOf(40, 40, picture), options).Outcome, Verdict::Undecided);
}

Bits RandomPicture(Rng& rng, int32_t width, int32_t height) {
  Bits picture(static_cast<std::size_t>(width * height));
  for (Cell& bit : picture) bit = rng() % 2 == 1 ? Cell::Filled : Cell::Empty;
  return picture;
}

TEST_F(SatSolverTest, ADeadlineThatHasPassedStopsTheEncodingBeforeItsFirstLine) {
  Rng rng(5u);
  const PuzzleClues clues = CluesOf(40, 40, RandomPicture(rng, 40, 40));
  const SatEncodingSize whole = SatEncodingSizeOf(clues);
  EXPECT_TRUE(whole.Complete);
  EXPECT_GT(whole.Clauses, 1000);
  SatOptions options;
  options.Deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const SatEncodingSize stopped = SatEncodingSizeOf(clues, options);
  EXPECT_FALSE(stopped.Complete);
  EXPECT_EQ(stopped.Clauses, 0);
}

TEST_F(SatSolverTest, LinesWhoseCellsAreAllKnownAreLeftOut) {
  Rng rng(6u);
  const Bits picture = RandomPicture(rng, 9, 7);
  const PuzzleClues clues = CluesOf(9, 7, picture);
  std::vector<CellState> known;
  for (const Cell bit : picture) known.push_back(bit == Cell::Filled ? CellState::Filled : CellState::Empty);
  EXPECT_EQ(SatEncodingSizeOf(clues, WithKnownCells(known)).Clauses, 0);
  const SatResult result = DecideBySat(clues, WithKnownCells(known));
  EXPECT_EQ(result.Outcome, Verdict::Unique);
  EXPECT_EQ(result.First, picture);
  // One open cell: its row and column are encoded again, over fewer starts
  // than without the known cells.
  known[10] = CellState::Unknown;
  const SatEncodingSize oneOpen = SatEncodingSizeOf(clues, WithKnownCells(known));
  EXPECT_GT(oneOpen.Clauses, 0);
  EXPECT_LT(oneOpen.Clauses, SatEncodingSizeOf(clues).Clauses);
  EXPECT_EQ(DecideBySat(clues, WithKnownCells(known)).Outcome, Verdict::Unique);
}

// Known cells narrow each run's band of starts; the solutions left are
// exactly those that agree with the known cells.
TEST_F(SatSolverTest, KnownCellsLeaveExactlyTheSolutionsThatAgreeWithThem) {
  Rng rng(9u);
  const std::pair<int32_t, int32_t> shapes[] = {{3, 4}, {4, 3}, {2, 6}};
  for (const auto& [width, height] : shapes) {
    for (const auto& [key, grids] : GroupsOfEveryGrid(width, height)) {
      const PuzzleClues clues{width, height, key.first, key.second};
      const Bits& some = grids[rng() % grids.size()];
      std::vector<CellState> known(some.size(), CellState::Unknown);
      for (std::size_t i = 0; i < some.size(); ++i) {
        if (rng() % 2 == 0) known[i] = some[i] == Cell::Filled ? CellState::Filled : CellState::Empty;
      }
      Grids agreeing;
      for (const Bits& grid : grids) {
        const bool agrees = std::equal(grid.begin(), grid.end(), known.begin(), [](Cell bit, CellState state) {
          return state == CellState::Unknown || (bit == Cell::Filled) == (state == CellState::Filled);
        });
        if (agrees) agreeing.push_back(grid);
      }
      const std::string what = std::to_string(width) + "x" + std::to_string(height) + " grid " +
                               testing::PrintToString(some) + " known " + testing::PrintToString(known);
      ASSERT_NO_FATAL_FAILURE(ExpectSatAnswer(DecideBySat(clues, WithKnownCells(known)), agreeing, what));
      EXPECT_LE(SatEncodingSizeOf(clues, WithKnownCells(known)).Clauses, SatEncodingSizeOf(clues).Clauses) << what;
    }
  }
}

TEST_F(SatSolverTest, AnEncodingPastTheMemoryBoundIsNeverBuilt) {
  // A random 200 x 200 picture half filled: some 5 million clauses, about
  // 800 MB in CaDiCaL.
  Rng rng(7u);
  const PuzzleClues clues = CluesOf(200, 200, RandomPicture(rng, 200, 200));
  const SatEncodingSize size = SatEncodingSizeOf(clues);
  EXPECT_TRUE(size.Complete);
  EXPECT_GT(SatEncodingBytes(size), SatMaxEncodingBytes);
  EXPECT_EQ(DecideBySat(clues).Outcome, Verdict::Undecided);
  // The search never stops for a hand-over that would be refused: the
  // bound from the clues alone keeps it from handing over.
  EXPECT_FALSE(SatSolverCanTake(clues));
  // A 40 x 40 one is well within it.
  const PuzzleClues small = CluesOf(40, 40, RandomPicture(rng, 40, 40));
  EXPECT_LT(SatEncodingBytes(SatEncodingSizeOf(small)), SatMaxEncodingBytes / 20);
  EXPECT_TRUE(SatSolverCanTake(small));
}

}  // namespace

namespace {

TEST(SatEncodingAllowanceTest, GrowsWithTheCellsUpToTheBound) {
  EXPECT_EQ(SatEncodingAllowance(0), SatBaseEncodingBytes);
  EXPECT_EQ(SatEncodingAllowance(10000), SatBaseEncodingBytes + 10000 * SatEncodingBytesPerCell);
  EXPECT_EQ(SatEncodingAllowance(int64_t{1} << 26), SatMaxEncodingBytes);
}

TEST_F(SatSolverTest, AnEncodingPastItsShareOfTheCellsIsNotTaken) {
  // Random grids half filled: 50 x 50 is taken; 100 x 100, whose encoding
  // took 120 to 160 MB in CaDiCaL (well within SatMaxEncodingBytes), is
  // past its share of 10000 cells and left to the search.
  Rng rng(11u);
  EXPECT_TRUE(SatSolverCanTake(CluesOf(50, 50, RandomPicture(rng, 50, 50))));
  const PuzzleClues large = CluesOf(100, 100, RandomPicture(rng, 100, 100));
  EXPECT_FALSE(SatSolverCanTake(large));
  // A race may still start on it: what the root settles can make the
  // encoding small enough, and DecideBySat counts it before building it.
  EXPECT_TRUE(SatSolverMightTake(large));
}

// A filled triangle, side `side`, with two pairs of cells in its empty
// corner, each of which may trade places with its neighbours (a 2 x 2
// checker): not unique, and each checker open after the other is settled,
// so that neither line logic nor probing decides it and the search has
// to. Its runs slide far along their lines, so the encoding bounded from
// the clues alone is large, yet line logic settles all but the checkers.
Bits TriangleWithChecker(int32_t side) {
  Bits bits(static_cast<std::size_t>(side * side), Cell::Empty);
  const auto at = [&](int32_t x, int32_t y) -> Cell& { return bits[static_cast<std::size_t>(y * side + x)]; };
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x <= y; ++x) at(x, y) = Cell::Filled;
  }
  at(side - 3, 0) = Cell::Filled;
  at(side - 2, 1) = Cell::Filled;
  at(side - 6, 2) = Cell::Filled;
  at(side - 5, 3) = Cell::Filled;
  return bits;
}

TEST_F(SatSolverTest, APuzzlePastTheBoundFromItsCluesIsHandedOverWhenWhatTheRootSettledFits) {
  // Without a race (a batch), the search still hands over once what the
  // root settled is counted and fits; before, such a puzzle stayed with
  // the search to its deadline.
  const int32_t side = 300;
  const PuzzleClues clues = CluesOf(side, side, TriangleWithChecker(side));
  ASSERT_FALSE(SatSolverCanTake(clues));
  ASSERT_TRUE(SatSolverMightTake(clues));
  const SolveResult result = SolvePuzzle(clues, SatAtOnce());
  ASSERT_EQ(result.Outcome, Verdict::NotUnique);
  EXPECT_TRUE(result.SatDecided);
  EXPECT_TRUE(SatisfiesClues(clues, result.First));
  EXPECT_TRUE(SatisfiesClues(clues, result.Second));
  EXPECT_NE(result.First, result.Second);
}

TEST_F(SatSolverTest, FreeingInTheBackgroundGivesTheSameAnswers) {
  Rng rng(5u);
  for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {6, 5}, {9, 9}, {12, 10}}) {
    const PuzzleClues clues = CluesOf(width, height, RandomPicture(rng, width, height));
    const SatResult here = DecideBySat(clues);
    SatOptions inBackground;
    inBackground.FreeInBackground = true;
    const SatResult freedApart = DecideBySat(clues, inBackground);
    EXPECT_EQ(freedApart.Outcome, here.Outcome) << width << "x" << height;
    EXPECT_EQ(freedApart.First, here.First) << width << "x" << height;
    EXPECT_EQ(freedApart.Second, here.Second) << width << "x" << height;
  }
}

}  // namespace

namespace {

// The race at once: the SAT solver starts on its thread as soon as the
// search begins, and the search goes on.
SolveOptions RacingAtOnce() {
  SolveOptions options = SatAtOnce();
  options.RaceSat = true;
  options.FreeSatInBackground = true;
  return options;
}

TEST_F(SatSolverTest, RacingGivesTheSameVerdictsAndCells) {
  // Random grids up to 12 x 12, and the small cases with known verdicts:
  // whichever side wins, the verdict and the cells that go either way are
  // those of the search alone; a solution reported satisfies the clues.
  Rng rng(17u);
  for (int round = 0; round < 60; ++round) {
    const auto width = static_cast<int32_t>(2 + rng() % 11);
    const auto height = static_cast<int32_t>(2 + rng() % 11);
    const PuzzleClues clues = CluesOf(width, height, RandomPicture(rng, width, height));
    SolveOptions alone;
    alone.FindEitherCells = true;
    const SolveResult expected = SolvePuzzle(clues, alone);
    const SolveResult raced = SolvePuzzle(clues, RacingAtOnce());
    const std::string what = std::to_string(width) + "x" + std::to_string(height) + " round " + std::to_string(round);
    ASSERT_EQ(raced.Outcome, expected.Outcome) << what;
    EXPECT_EQ(raced.CellStatus, expected.CellStatus) << what;
    EXPECT_TRUE(SatisfiesClues(clues, raced.First)) << what;
    if (raced.Outcome == Verdict::NotUnique) {
      EXPECT_TRUE(SatisfiesClues(clues, raced.Second)) << what;
      EXPECT_NE(raced.First, raced.Second) << what;
    }
  }
  EXPECT_EQ(SolvePuzzle({2, 2, {{2}, {1}}, {{1}, {1}}}, RacingAtOnce()).Outcome, Verdict::NoSolution);
  EXPECT_EQ(SolvePuzzle({2, 2, {{1}, {1}}, {{1}, {1}}}, RacingAtOnce()).Outcome, Verdict::NotUnique);
}

TEST_F(SatSolverTest, ARaceEndsAtTheDeadline) {
  // A random 60 x 60 grid half filled, which neither side decides at once:
  // with a deadline already past, undecided, and the SAT thread stopped
  // (the solve returns, and the thread is joined before it does).
  Rng rng(23u);
  SolveOptions options = RacingAtOnce();
  options.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
  const SolveResult result = SolvePuzzle(CluesOf(60, 60, RandomPicture(rng, 60, 60)), options);
  EXPECT_NE(result.Outcome, Verdict::NoSolution);
}

}  // namespace
