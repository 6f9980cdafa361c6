#include "solver/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include "support/Rng.h"
#include "support/SmallGrids.h"

namespace {

Bits RandomBits(Rng& rng, int32_t count, uint32_t percentFilled) {
  Bits bits(static_cast<std::size_t>(count));
  for (Cell& bit : bits) bit = rng() % 100 < percentFilled ? Cell::Filled : Cell::Empty;
  return bits;
}

SolveOptions WithEitherCells() {
  SolveOptions options;
  options.FindEitherCells = true;
  return options;
}

// The cells on which the grids of `solutions` do not all agree.
std::vector<uint8_t> EitherCellsOf(const std::vector<Bits>& solutions) {
  std::vector<uint8_t> either(solutions.front().size(), 0);
  for (const Bits& other : solutions) {
    for (std::size_t i = 0; i < either.size(); ++i) {
      if (other[i] != solutions.front()[i]) either[i] = 1;
    }
  }
  return either;
}

// Compares the solver's answer for `clues` with the full list of its
// solutions (found some other way).
void ExpectAnswer(const PuzzleClues& clues, const SolveResult& result, const std::vector<Bits>& solutions,
                  const std::string& what) {
  ASSERT_FALSE(solutions.empty()) << what;
  if (solutions.size() == 1) {
    ASSERT_EQ(result.Outcome, Verdict::Unique) << what;
    EXPECT_EQ(result.First, solutions.front()) << what;
    EXPECT_TRUE(result.Second.empty()) << what;
    return;
  }
  ASSERT_EQ(result.Outcome, Verdict::NotUnique) << what;
  EXPECT_NE(result.First, result.Second) << what;
  EXPECT_TRUE(std::find(solutions.begin(), solutions.end(), result.First) != solutions.end()) << what;
  EXPECT_TRUE(std::find(solutions.begin(), solutions.end(), result.Second) != solutions.end()) << what;
  EXPECT_TRUE(SatisfiesClues(clues, result.First)) << what;
  EXPECT_TRUE(SatisfiesClues(clues, result.Second)) << what;
  EXPECT_FALSE(result.LineLogicAlone) << what;
  if (result.CellStatus.empty()) return;
  const std::vector<uint8_t> either = EitherCellsOf(solutions);
  ASSERT_EQ(result.CellStatus.size(), either.size()) << what;
  int32_t eitherCount = 0;
  for (std::size_t i = 0; i < either.size(); ++i) {
    EXPECT_EQ(result.CellStatus[i], either[i] != 0 ? EitherStatus::Either : EitherStatus::Fixed)
        << what << " cell " << i;
    eitherCount += either[i];
  }
  EXPECT_EQ(result.EitherCount, eitherCount) << what;
  EXPECT_EQ(result.OpenCount, 0) << what;
}

// Every solution of `clues` (up to `cap`), row by row over the rows that fit
// each row's clue, pruning on column prefixes.
class Enumerator {
 public:
  Enumerator(const PuzzleClues& clues, std::size_t cap) : Clues(clues), Cap(cap) {
    const int32_t w = clues.Width;
    for (int32_t y = 0; y < clues.Height; ++y) {
      std::vector<uint32_t> fits;
      for (uint32_t row = 0; row < (1u << w); ++row) {
        if (RunLengths(BitsOfCode(w, row)) == clues.Rows[static_cast<std::size_t>(y)]) {
          fits.push_back(row);
        }
      }
      Candidates.push_back(fits);
    }
  }

  std::vector<Bits> All() {
    Rows.clear();
    Solutions.clear();
    Step(0);
    return Solutions;
  }

 private:
  // True when the first Rows.size() rows can still begin every column.
  bool ColumnsCanContinue(bool complete) const {
    for (int32_t x = 0; x < Clues.Width; ++x) {
      RunList done;
      int32_t open = 0;
      for (const uint32_t row : Rows) {
        if ((row >> x) & 1u) {
          ++open;
        } else if (open > 0) {
          done.push_back(open);
          open = 0;
        }
      }
      const RunList& clue = Clues.Columns[static_cast<std::size_t>(x)];
      if (complete) {
        if (open > 0) done.push_back(open);
        if (done != clue) return false;
        continue;
      }
      if (done.size() > clue.size() || !std::equal(done.begin(), done.end(), clue.begin())) return false;
      if (open > 0 && (done.size() == clue.size() || open > clue[done.size()])) return false;
    }
    return true;
  }

  void Step(std::size_t y) {
    if (Solutions.size() >= Cap) return;
    const bool complete = y == Candidates.size();
    if (!ColumnsCanContinue(complete)) return;
    if (complete) {
      Bits grid;
      for (const uint32_t row : Rows) {
        const Bits bits = BitsOfCode(Clues.Width, row);
        grid.insert(grid.end(), bits.begin(), bits.end());
      }
      Solutions.push_back(grid);
      return;
    }
    for (const uint32_t row : Candidates[y]) {
      Rows.push_back(row);
      Step(y + 1);
      Rows.pop_back();
    }
  }

  const PuzzleClues& Clues;
  std::size_t Cap;
  std::vector<std::vector<uint32_t>> Candidates;
  std::vector<uint32_t> Rows;
  std::vector<Bits> Solutions;
};

// Every grid of the shape: the grids are grouped by their clues (a table of
// clues to grids), and each group's clues are solved once; the solver must
// find the group's only grid, or two of its grids and exactly the cells on
// which its grids differ.
void CompareWithEveryGrid(int32_t width, int32_t height) {
  const std::map<ClueKey, Grids> groups = GroupsOfEveryGrid(width, height);
  int64_t unique = 0;
  for (const auto& [key, grids] : groups) {
    const PuzzleClues clues{width, height, key.first, key.second};
    const SolveResult result = SolvePuzzle(clues, WithEitherCells());
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(
        clues, result, grids,
        std::to_string(width) + "x" + std::to_string(height) + " grid " + testing::PrintToString(grids.front())));
    if (grids.size() == 1) ++unique;
  }
  testing::Test::RecordProperty("groups", static_cast<int>(groups.size()));
  testing::Test::RecordProperty("unique", static_cast<int>(unique));
}

TEST(SolverTest, EveryFourByFourGrid) { CompareWithEveryGrid(4, 4); }

TEST(SolverTest, EveryGridOfOtherSmallShapes) {
  const std::pair<int32_t, int32_t> shapes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {2, 6}, {6, 2},
                                                {3, 3}, {3, 4}, {4, 3}, {3, 5}, {5, 3}, {2, 8}};
  for (const auto& [width, height] : shapes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    CompareWithEveryGrid(width, height);
  }
}

TEST(SolverTest, RandomGridsUpToSixBySixAgreeWithEnumeration) {
  Rng rng(4242u);
  const std::pair<int32_t, int32_t> shapes[] = {{5, 5}, {6, 6}, {5, 6}, {6, 5}, {4, 6}, {6, 4}, {3, 7}, {7, 3}};
  int32_t notUnique = 0;
  int32_t unique = 0;
  for (int round = 0; round < 1600; ++round) {
    const auto [width, height] = shapes[static_cast<std::size_t>(round) % std::size(shapes)];
    const uint32_t percent = 25 + rng() % 51;
    const Bits picture = RandomBits(rng, width * height, percent);
    const PuzzleClues clues = CluesOf(width, height, picture);
    const std::vector<Bits> solutions = Enumerator(clues, 1u << 20).All();
    ASSERT_TRUE(std::find(solutions.begin(), solutions.end(), picture) != solutions.end());
    const SolveResult result = SolvePuzzle(clues, WithEitherCells());
    ASSERT_NO_FATAL_FAILURE(ExpectAnswer(clues, result, solutions, "picture " + testing::PrintToString(picture)));
    (solutions.size() == 1 ? unique : notUnique) += 1;
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(unique, 200);
  EXPECT_GT(notUnique, 200);
}

TEST(SolverTest, RoundTripOfRandomPictures) {
  // The picture is always a solution: the solution found satisfies every
  // clue; a unique answer is the picture itself; when not unique, every
  // cell called fixed has the picture's value.
  Rng rng(31337u);
  for (int round = 0; round < 120; ++round) {
    const int32_t width = static_cast<int32_t>(2 + rng() % 15);
    const int32_t height = static_cast<int32_t>(2 + rng() % 15);
    const uint32_t percent = rng() % 101;
    const Bits picture = RandomBits(rng, width * height, percent);
    const PuzzleClues clues = CluesOf(width, height, picture);
    const SolveResult result = SolvePuzzle(clues, WithEitherCells());
    const std::string what = std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(percent) +
                             "%: " + testing::PrintToString(picture);
    ASSERT_TRUE(result.Outcome == Verdict::Unique || result.Outcome == Verdict::NotUnique) << what;
    EXPECT_TRUE(SatisfiesClues(clues, result.First)) << what;
    if (result.Outcome == Verdict::Unique) {
      EXPECT_EQ(result.First, picture) << what;
      continue;
    }
    EXPECT_TRUE(SatisfiesClues(clues, result.Second)) << what;
    EXPECT_NE(result.First, result.Second) << what;
    ASSERT_EQ(result.CellStatus.size(), picture.size());
    EXPECT_EQ(result.OpenCount, 0) << what;
    EXPECT_GE(result.EitherCount, 4) << what;  // two solutions differ in at least four cells
    for (std::size_t i = 0; i < picture.size(); ++i) {
      if (result.CellStatus[i] == EitherStatus::Fixed) {
        EXPECT_EQ(result.First[i], picture[i]) << what << " cell " << i;
        EXPECT_EQ(result.Second[i], picture[i]) << what << " cell " << i;
      }
    }
  }
}

TEST(SolverTest, RandomThirtyByThirtyPicturesNeedTheWholeSearch) {
  // Half-filled random pictures of this size are the hardest kind: many
  // need probing whole lines and the search with probing, not only line
  // logic and probing cells. Every answer must still hold: a solution that
  // satisfies the clues, the picture itself when unique, a second
  // different solution otherwise.
  Rng rng(2718u);
  // Some need the search with probing for their first solution, which
  // then goes on past it (round 16 did when this was written).
  for (int round = 0; round < 20; ++round) {
    const Bits picture = RandomBits(rng, 30 * 30, 50);
    const PuzzleClues clues = CluesOf(30, 30, picture);
    const SolveResult result = SolvePuzzle(clues);
    const std::string what = "round " + std::to_string(round);
    ASSERT_TRUE(result.Outcome == Verdict::Unique || result.Outcome == Verdict::NotUnique) << what;
    EXPECT_TRUE(SatisfiesClues(clues, result.First)) << what;
    if (result.Outcome == Verdict::Unique) {
      EXPECT_EQ(result.First, picture) << what;
      continue;
    }
    EXPECT_TRUE(SatisfiesClues(clues, result.Second)) << what;
    EXPECT_NE(result.First, result.Second) << what;
  }
}

// A picture with smooth shapes, as drawings for puzzles are: a ring, a bar
// and a triangle.
Bits ShapesPicture(int32_t width, int32_t height) {
  Bits bits(static_cast<std::size_t>(width * height), Cell::Empty);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t dx = x - width / 3;
      const int32_t dy = y - height / 2;
      const int32_t r2 = dx * dx + dy * dy;
      const int32_t outer = (width / 4) * (width / 4);
      const int32_t inner = (width / 8) * (width / 8);
      const bool ring = r2 <= outer && r2 >= inner;
      const bool bar = x > width * 2 / 3 && x < width * 2 / 3 + 4 && y > 2 && y < height - 3;
      const bool triangle = y > height * 3 / 4 && x > width / 2 && x - width / 2 < y - height * 3 / 4;
      bits[static_cast<std::size_t>(x + y * width)] = ring || bar || triangle ? Cell::Filled : Cell::Empty;
    }
  }
  return bits;
}

TEST(SolverTest, PicturesThatLineLogicSolves) {
  struct Case {
    int32_t Width, Height;
  };
  const Case cases[] = {{1, 1}, {40, 30}, {100, 100}, {150, 60}};
  for (const Case& c : cases) {
    const Bits picture = c.Width == 1 ? Bits{Cell::Filled} : ShapesPicture(c.Width, c.Height);
    const PuzzleClues clues = CluesOf(c.Width, c.Height, picture);
    const SolveResult result = SolvePuzzle(clues);
    ASSERT_EQ(result.Outcome, Verdict::Unique) << c.Width;
    EXPECT_TRUE(result.LineLogicAlone) << c.Width;
    EXPECT_EQ(result.GuessDepth, 0) << c.Width;
    EXPECT_EQ(result.First, picture) << c.Width;
  }
}

TEST(SolverTest, EmptyAndFullPicturesOfEveryShape) {
  const std::pair<int32_t, int32_t> shapes[] = {{1, 1}, {1, 50}, {50, 1}, {7, 3}, {64, 64}};
  for (const auto& [width, height] : shapes) {
    for (const Cell value : {Cell::Empty, Cell::Filled}) {
      const Bits picture(static_cast<std::size_t>(width * height), value);
      const SolveResult result = SolvePuzzle(CluesOf(width, height, picture));
      ASSERT_EQ(result.Outcome, Verdict::Unique);
      EXPECT_TRUE(result.LineLogicAlone);
      EXPECT_EQ(result.First, picture);
    }
  }
}

TEST(SolverTest, SmallPuzzlesWithKnownAnswers) {
  struct Case {
    const char* Name;
    int32_t Width, Height;
    std::vector<int> Picture;  // 1 filled, 0 empty
    Verdict Outcome;
    bool LineLogicAlone;
    int32_t EitherCount;
  };
  const Case cases[] = {
      {"diagonal", 2, 2, {1, 0, 0, 1}, Verdict::NotUnique, false, 4},
      {"corner", 2, 2, {1, 1, 1, 0}, Verdict::Unique, true, 0},
      {"plus", 3, 3, {0, 1, 0, 1, 1, 1, 0, 1, 0}, Verdict::Unique, true, 0},
      {"a column of single cells", 4, 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1}, Verdict::NotUnique, false, 12},
      {"a symmetric knot",
       5,
       5,
       {1, 1, 0, 0, 0,  //
        1, 0, 1, 0, 0,  //
        0, 1, 0, 1, 0,  //
        0, 0, 1, 0, 1,  //
        0, 0, 0, 1, 1},
       Verdict::NotUnique,
       false,
       25},
      // Line logic stalls, but trying a cell both ways settles it.
      {"needs a guess",
       5,
       5,
       {1, 0, 0, 1, 0,  //
        0, 1, 1, 0, 0,  //
        0, 0, 0, 0, 0,  //
        1, 1, 1, 1, 1,  //
        1, 0, 1, 0, 1},
       Verdict::Unique,
       false,
       0},
  };
  for (const Case& c : cases) {
    const PuzzleClues clues = CluesOf(c.Width, c.Height, BitsOf(c.Picture));
    const std::vector<Bits> solutions = Enumerator(clues, 1000).All();
    const SolveResult result = SolvePuzzle(clues, WithEitherCells());
    EXPECT_EQ(result.Outcome, c.Outcome) << c.Name;
    EXPECT_EQ(result.LineLogicAlone, c.LineLogicAlone) << c.Name;
    EXPECT_EQ(result.EitherCount, c.EitherCount) << c.Name;
    ExpectAnswer(clues, result, solutions, c.Name);
    if (!c.LineLogicAlone) {
      EXPECT_GE(result.GuessDepth, 1) << c.Name;
    }
  }
}

TEST(SolverTest, CluesThatContradictEachOther) {
  struct Case {
    const char* Name;
    PuzzleClues Clues;
  };
  const Case cases[] = {
      {"more filled in rows than in columns", {2, 2, {{2}, {1}}, {{1}, {1}}}},
      {"a run longer than its line", {2, 1, {{3}}, {{1}, {1}}}},
      {"crossing lines disagree", {3, 3, {{3}, {}, {3}}, {{1, 1}, {3}, {1, 1}}}},
      {"sums agree, lines do not fit", {3, 3, {{1, 1}, {1}, {1, 1}}, {{3}, {}, {2}}}},
      {"every line fits, the whole does not", {3, 3, {{1}, {1}, {1}}, {{1, 1}, {}, {2}}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SolvePuzzle(c.Clues).Outcome, Verdict::NoSolution) << c.Name;
    EXPECT_TRUE(Enumerator(c.Clues, 10).All().empty()) << c.Name;
  }
}

TEST(SolverTest, CluesThatDoNotFitTheGridAreAProblemNotACrash) {
  const std::pair<PuzzleClues, std::string> cases[] = {
      {{2, 2, {{1}}, {{1}, {1}}}, "the clues do not give one line for every row and column"},
      {{-1, 0, {}, {}}, "the width and height must not be negative"},
      {{2, 1, {{0}}, {{1}, {1}}}, "row 1 has a run of 0, not between 1 and 2"},
      {{2, 1, {{1}}, {{1}, {-3}}}, "column 2 has a run of -3, not between 1 and 1"},
      {{1, 2, {{1}, {1}}, {{3}}}, "column 1 has a run of 3, not between 1 and 2"},
      {{65536, 65536, {}, {}}, "the clues do not give one line for every row and column"},
  };
  for (const auto& [clues, problem] : cases) {
    const SolveResult result = SolvePuzzle(clues);
    EXPECT_EQ(result.Outcome, Verdict::NoSolution) << problem;
    EXPECT_EQ(result.Problem, problem);
  }
  EXPECT_EQ(SolvePuzzle({2, 1, {{1}}, {{1}, {}}}).Problem, "");
}

TEST(SolverTest, TheVerdictComesBeforeTheCellsThatGoEitherWay) {
  // One filled cell in each of four rows and columns: not unique, and 16
  // cells go either way.
  const PuzzleClues clues = CluesOf(5, 5, {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
  for (const bool budgetSpent : {false, true}) {
    SolveOptions options = WithEitherCells();
    if (budgetSpent) options.EitherCellsBudget = std::chrono::steady_clock::duration::zero();
    int calls = 0;
    options.OnVerdict = [&](const SolveResult& verdict) {
      ++calls;
      EXPECT_EQ(verdict.Outcome, Verdict::NotUnique);
      EXPECT_TRUE(verdict.CellStatus.empty());
      EXPECT_EQ(verdict.First.size(), 25u);
      EXPECT_EQ(verdict.Second.size(), 25u);
    };
    const SolveResult result = SolvePuzzle(clues, options);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(result.CellStatus.size(), 25u);
    if (budgetSpent) {
      // No time at all for them: some are shown by the two solutions, the
      // others stay open, and "at least" is all that can be said.
      EXPECT_GE(result.EitherCount, 2);
      EXPECT_EQ(result.EitherCount + result.OpenCount, 16);
    } else {
      EXPECT_EQ(result.EitherCount, 16);
      EXPECT_EQ(result.OpenCount, 0);
    }
  }
}

TEST(SolverTest, ADeadlineThatHasPassedLeavesALargePuzzleUndecided) {
  Rng rng(9u);
  const Bits picture = RandomBits(rng, 300 * 300, 50);
  const PuzzleClues clues = CluesOf(300, 300, picture);
  SolveOptions options = WithEitherCells();
  options.Deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  const SolveResult result = SolvePuzzle(clues, options);
  EXPECT_EQ(result.Outcome, Verdict::Undecided);
}

TEST(SolverTest, WithoutLineTablesTheSearchAloneStaysExact) {
  // A table allowance too small for any line: lines are only checked once
  // their cells are all known, so the search does all the work.
  SolveOptions options = WithEitherCells();
  options.LineTableLimit = 1;
  Rng rng(5u);
  for (int round = 0; round < 120; ++round) {
    const int32_t width = 2 + static_cast<int32_t>(rng() % 3);
    const int32_t height = 2 + static_cast<int32_t>(rng() % 3);
    const Bits picture = RandomBits(rng, width * height, 50);
    const PuzzleClues clues = CluesOf(width, height, picture);
    const SolveResult result = SolvePuzzle(clues, options);
    ASSERT_NO_FATAL_FAILURE(
        ExpectAnswer(clues, result, Enumerator(clues, 1u << 16).All(), "picture " + testing::PrintToString(picture)));
  }
}

}  // namespace
