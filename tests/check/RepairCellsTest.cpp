// The repair on cells: every repaired picture is fair by the solver's own
// verdict, its changes are exactly where it differs from the picture, and
// on small grids it uses few changes next to the true minimum found by
// trying every set of one, two and three changes. Also the repaired
// picture's file: its name, its bytes and its pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "check/CheckOptions.h"
#include "check/RepairPicture.h"
#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "platform/Platform.h"
#include "repair/ChangeCost.h"
#include "repair/FairPicture.h"
#include "repair/RepairCells.h"
#include "repair/RepairWork.h"
#include "solver/Clues.h"
#include "solver/Solver.h"
#include "support/Rng.h"
#include "support/SmallGrids.h"
#include "support/TempDir.h"

namespace {

PictureCells RandomGrid(Rng& rng, int32_t width, int32_t height, uint32_t percentFilled = 50) {
  PictureCells cells{width, height, {}};
  for (int32_t i = 0; i < width * height; ++i) {
    cells.Values.push_back(rng() % 100 < percentFilled ? Cell::Filled : Cell::Empty);
  }
  return cells;
}

// The solver's own verdict: fair by `rule`, with the picture as its one
// solution.
bool IsFair(const PictureCells& cells, FairnessRule rule) {
  const SolveResult result = SolvePuzzle(CluesFromCells(cells));
  if (result.Outcome != Verdict::Unique) return false;
  if (rule == FairnessRule::LineLogicAlone && !result.LineLogicAlone) return false;
  for (std::size_t i = 0; i < cells.Values.size(); ++i) {
    if (result.First[i] != cells.Values[i]) return false;
  }
  return true;
}

void Flip(PictureCells& cells, int32_t cell) {
  Cell& value = cells.Values[static_cast<std::size_t>(cell)];
  value = Flipped(value);
}

// The fewest changes, from one to `most` (at most three), that make `cells`
// fair, trying every set of that many cells; -1 when none does.
int32_t FewestChanges(PictureCells cells, FairnessRule rule, int32_t most) {
  const auto n = static_cast<int32_t>(cells.Values.size());
  for (int32_t a = 0; a < n && most >= 1; ++a) {
    Flip(cells, a);
    const bool fair = IsFair(cells, rule);
    Flip(cells, a);
    if (fair) return 1;
  }
  for (int32_t a = 0; a < n && most >= 2; ++a) {
    for (int32_t b = a + 1; b < n; ++b) {
      Flip(cells, a);
      Flip(cells, b);
      const bool fair = IsFair(cells, rule);
      Flip(cells, a);
      Flip(cells, b);
      if (fair) return 2;
    }
  }
  for (int32_t a = 0; a < n && most >= 3; ++a) {
    Flip(cells, a);
    for (int32_t b = a + 1; b < n; ++b) {
      Flip(cells, b);
      for (int32_t c = b + 1; c < n; ++c) {
        Flip(cells, c);
        const bool fair = IsFair(cells, rule);
        Flip(cells, c);
        if (fair) return 3;
      }
      Flip(cells, b);
    }
    Flip(cells, a);
  }
  return -1;
}

// The true minimum, given that `changes` fair-making changes exist: every
// set of fewer (up to three) is tried. -1 when the minimum is over three.
int32_t TrueMinimum(const PictureCells& cells, FairnessRule rule, int32_t changes) {
  if (changes == 0) return 0;
  const int32_t fewer = FewestChanges(cells, rule, std::min(changes - 1, 3));
  if (fewer > 0) return fewer;
  return changes <= 3 ? changes : -1;
}

// Checks what every repair must hold and returns the number of changes.
int32_t RepairAndCheck(const PictureCells& picture, const RepairOptions& options) {
  const RepairResult result = RepairCells(picture, options);
  EXPECT_TRUE(result.Outcome == RepairOutcome::Repaired || result.Outcome == RepairOutcome::AlreadyFair);
  EXPECT_TRUE(IsFair(result.Cells, options.Rule));
  std::vector<int32_t> differing;
  for (std::size_t i = 0; i < picture.Values.size(); ++i) {
    if (picture.Values[i] != result.Cells.Values[i]) differing.push_back(static_cast<int32_t>(i));
  }
  EXPECT_EQ(result.Changed, differing);
  EXPECT_EQ(result.Outcome == RepairOutcome::AlreadyFair, differing.empty());
  EXPECT_FALSE(result.CutShort);
  return static_cast<int32_t>(differing.size());
}

TEST(RepairCellsTest, SmallPicturesBecomeFairByEitherRule) {
  const std::vector<std::vector<std::string>> pictures = {
      {"#....", ".#...", ".....", "...#.", "....#"},  // four rows and columns pair up any way
      {"#..#.", ".##..", ".....", "#####", "#.#.#"},  // unique, but only by guessing
      {"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"},  // a checkerboard
      {"#.", ".#"},                                   // the smallest swap
      {"..#..", "..#..", "#####", "..#..", "..#.."},  // fair already
      {"....."},                                      // nothing filled: fair already
  };
  for (const FairnessRule rule : {FairnessRule::Unique, FairnessRule::LineLogicAlone}) {
    for (const auto& rows : pictures) {
      RepairOptions options;
      options.Rule = rule;
      RepairAndCheck(Grid(rows), options);
    }
  }
}

TEST(RepairCellsTest, AFairPictureIsLeftAlone) {
  const PictureCells plus = Grid({"..#..", "..#..", "#####", "..#..", "..#.."});
  const RepairResult result = RepairCells(plus, {});
  EXPECT_EQ(result.Outcome, RepairOutcome::AlreadyFair);
  EXPECT_TRUE(result.Changed.empty());
  EXPECT_EQ(result.Cells.Values, plus.Values);
}

TEST(RepairCellsTest, UniqueButGuessingIsRepairedOnlyForLineLogic) {
  // Unique, but line logic alone does not finish it.
  const PictureCells guess = Grid({"#..#.", ".##..", ".....", "#####", "#.#.#"});
  ASSERT_TRUE(IsFair(guess, FairnessRule::Unique));
  ASSERT_FALSE(IsFair(guess, FairnessRule::LineLogicAlone));
  EXPECT_EQ(RepairCells(guess, {}).Outcome, RepairOutcome::AlreadyFair);
  RepairOptions line;
  line.Rule = FairnessRule::LineLogicAlone;
  EXPECT_EQ(RepairCells(guess, line).Outcome, RepairOutcome::Repaired);
}

TEST(RepairCellsTest, APassedDeadlineFindsNothingAndChangesNothing) {
  Rng rng(5);
  const PictureCells cells = RandomGrid(rng, 30, 30);
  RepairOptions options;
  options.Deadline = std::chrono::steady_clock::now();
  const RepairResult result = RepairCells(cells, options);
  EXPECT_EQ(result.Outcome, RepairOutcome::TimedOut);
  EXPECT_TRUE(result.Changed.empty());
  EXPECT_EQ(result.Cells.Values, cells.Values);
}

// Random grids from 5 × 5 to 7 × 7, a third filled (sparse grids are
// seldom fair), that three changes can
// make fair: the repair uses the true minimum in most cases and never more
// than the minimum plus two. The same is printed for passes 1 and 2 alone
// (no search of small sets), which are what larger pictures get.
TEST(RepairCellsTest, FewChangesNextToTheTrueMinimumOnSmallGrids) {
  struct Shape {
    int32_t Size;
    int32_t Grids;
  };
  for (const FairnessRule rule : {FairnessRule::Unique, FairnessRule::LineLogicAlone}) {
    int32_t compared = 0, atMinimum = 0, greedyAtMinimum = 0, greedyWorst = 0, alreadyFair = 0, overThree = 0;
    Rng rng(rule == FairnessRule::Unique ? 56u : 57u);
    for (const Shape shape : {Shape{5, 30}, Shape{6, 16}, Shape{7, 10}}) {
      for (int32_t i = 0; i < shape.Grids; ++i) {
        const PictureCells cells = RandomGrid(rng, shape.Size, shape.Size, 33);
        RepairOptions options;
        options.Rule = rule;
        const int32_t changes = RepairAndCheck(cells, options);
        options.SmallSearchWork = 0;
        const int32_t greedyChanges = RepairAndCheck(cells, options);
        const int32_t minimum = TrueMinimum(cells, rule, changes);
        if (minimum < 0) {
          EXPECT_GE(changes, 4);
          ++overThree;
          continue;
        }
        if (minimum == 0) {
          EXPECT_EQ(changes, 0);
          ++alreadyFair;
          continue;
        }
        ++compared;
        EXPECT_GE(changes, minimum);
        EXPECT_LE(changes, minimum + 2) << "size " << shape.Size << ", grid " << i;
        atMinimum += changes == minimum ? 1 : 0;
        greedyAtMinimum += greedyChanges == minimum ? 1 : 0;
        greedyWorst = std::max(greedyWorst, greedyChanges - minimum);
      }
    }
    ASSERT_GT(compared, 10);
    EXPECT_GE(atMinimum * 4, compared * 3) << atMinimum << " of " << compared << " at the minimum";
    std::printf(
        "%s rule: %d of %d grids repaired with the minimum (passes 1 and 2 alone: %d, at most %d over); "
        "%d fair already, %d needing more than three\n",
        rule == FairnessRule::Unique ? "unique" : "line logic", atMinimum, compared, greedyAtMinimum, greedyWorst,
        alreadyFair, overThree);
  }
}

// Pictures that are not fair by either rule, each a few changes from fair.
const std::vector<std::vector<std::string>> UnfairPictures = {
    {"#....", ".#...", ".....", "...#.", "....#"},
    {"#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#"},
    {"#.", ".#"},
    {"##..", "#..#", ".##.", "..##"},
};

// Unique, but only by guessing: fair by the unique rule alone.
const std::vector<std::string> GuessPicture = {"#..#.", ".##..", ".....", "#####", "#.#.#"};

TEST(RepairCellsTest, ACheckCutShortIsNoVerdictOfUnfair) {
  RepairOptions options;
  options.CheckTimeCap = std::chrono::steady_clock::duration::zero();
  const PictureCells guess = Grid(GuessPicture);
  RepairWork work(guess, options);
  // Out of time at once: undecided, or decided before the clock was read;
  // never not fair.
  EXPECT_NE(work.Judge(), Fairness::NotFair);
  EXPECT_EQ(work.Judge(nullptr, CheckLength::Long), Fairness::Fair);
  // The first check, cut short, is asked again with the time left.
  EXPECT_EQ(RepairCells(guess, options).Outcome, RepairOutcome::AlreadyFair);
}

TEST(RepairCellsTest, EveryLengthOfCheckGivesTheSameVerdict) {
  RepairOptions options;
  options.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const struct {
    std::vector<std::string> Rows;
    Fairness Expected;
  } cases[] = {
      {GuessPicture, Fairness::Fair},
      {UnfairPictures.front(), Fairness::NotFair},
  };
  for (const auto& c : cases) {
    for (const CheckLength length : {CheckLength::Share, CheckLength::Long, CheckLength::Quick}) {
      RepairWork work(Grid(c.Rows), options);
      EXPECT_EQ(work.Judge(nullptr, length), c.Expected) << c.Rows.front() << " length " << static_cast<int>(length);
    }
  }
}

// A verdict kept in a memo answers a later check of the same picture, in
// the same work or another one that shares the memo, with the same cells
// where two solutions differ; a picture one flip away is solved afresh.
TEST(RepairCellsTest, ASharedMemoGivesEveryCheckOfAPictureTheSameVerdict) {
  RepairOptions options;
  VerdictMemo memo;
  const PictureCells unfair = Grid(UnfairPictures.front());
  RepairWork first(unfair, options, &memo);
  std::vector<int32_t> differing;
  ASSERT_EQ(first.Judge(&differing), Fairness::NotFair);
  ASSERT_FALSE(differing.empty());
  RepairWork second(unfair, options, &memo);
  std::vector<int32_t> again;
  EXPECT_EQ(second.Judge(&again), Fairness::NotFair);
  EXPECT_EQ(again, differing);
  // Flipped and back: the hash follows the cells.
  second.Flip(0);
  second.Flip(0);
  EXPECT_EQ(second.Judge(&again), Fairness::NotFair);
  EXPECT_EQ(again, differing);
  const PictureCells guess = Grid(GuessPicture);
  for (int round = 0; round < 2; ++round) {
    RepairWork work(guess, options, &memo);
    EXPECT_EQ(work.Judge(), Fairness::Fair) << round;
  }
}

TEST(RepairCellsTest, RepairsWithEveryCheckCutShortAreStillFair) {
  RepairOptions options;
  options.CheckTimeCap = std::chrono::steady_clock::duration::zero();
  for (const auto& rows : UnfairPictures) RepairAndCheck(Grid(rows), options);
}

TEST(RepairCellsTest, TheLineLogicInsuranceLeavesTheUniqueRulesAnswer) {
  // With the line-logic repair running beside it, the unique rule's
  // answer is the one given, the same changes as without it: the
  // insurance is taken only when the unique rule finds nothing.
  for (const auto& rows : UnfairPictures) {
    const PictureCells picture = Grid(rows);
    RepairOptions alone;
    alone.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    RepairOptions insured = alone;
    insured.LineInsurance = true;
    const RepairResult expected = RepairCells(picture, alone);
    const RepairResult result = RepairCells(picture, insured);
    ASSERT_EQ(result.Outcome, expected.Outcome) << rows.front();
    EXPECT_EQ(result.Changed, expected.Changed) << rows.front();
    EXPECT_TRUE(IsFair(result.Cells, FairnessRule::Unique)) << rows.front();
  }
}

TEST(RepairCellsTest, AStoppedRepairEndsAsAtItsDeadline) {
  const std::atomic<bool> stopped{true};
  RepairOptions options;
  options.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  options.Stop = &stopped;
  const RepairResult result = RepairCells(Grid(UnfairPictures.front()), options);
  EXPECT_EQ(result.Outcome, RepairOutcome::TimedOut);
  EXPECT_TRUE(result.Changed.empty());
}

TEST(RepairCellsTest, APictureLineLogicSettlesIsFairWithoutTheSolver) {
  // Blank and large: line logic settles it at once, so no solve is asked,
  // however little time a solve would get.
  const PictureCells blank{600, 400, std::vector<Cell>(600u * 400u, Cell::Empty)};
  RepairOptions options;
  options.CheckTimeCap = std::chrono::steady_clock::duration::zero();
  options.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_EQ(RepairCells(blank, options).Outcome, RepairOutcome::AlreadyFair);
}

// The cells that differ between two pictures, ascending.
std::vector<int32_t> Differing(const PictureCells& a, const PictureCells& b) {
  std::vector<int32_t> cells;
  for (std::size_t i = 0; i < a.Values.size(); ++i) {
    if (a.Values[i] != b.Values[i]) cells.push_back(static_cast<int32_t>(i));
  }
  return cells;
}

TEST(RepairCellsTest, LockedCellsNeverChange) {
  const PictureCells swap = Grid({"#.", ".#"});
  // Any one of the four cells makes it fair: with three locked, the fourth.
  for (int32_t free = 0; free < 4; ++free) {
    RepairOptions options;
    options.Locked.assign(4, 1);
    options.Locked[static_cast<std::size_t>(free)] = 0;
    const RepairResult result = RepairCells(swap, options);
    EXPECT_EQ(result.Outcome, RepairOutcome::Repaired);
    EXPECT_EQ(result.Changed, std::vector<int32_t>{free});
    EXPECT_TRUE(IsFair(result.Cells, options.Rule));
  }
  RepairOptions all;
  all.Locked.assign(4, 1);
  const RepairResult none = RepairCells(swap, all);
  EXPECT_EQ(none.Outcome, RepairOutcome::NotFound);
  EXPECT_EQ(none.Cells.Values, swap.Values);
  EXPECT_TRUE(none.Changed.empty());
}

TEST(RepairCellsTest, LockedCellsOfRandomGridsNeverChange) {
  Rng rng(71);
  int32_t repaired = 0;
  for (int32_t i = 0; i < 20; ++i) {
    const PictureCells cells = RandomGrid(rng, 6, 6, 33);
    RepairOptions options;
    options.Rule = i % 2 == 0 ? FairnessRule::Unique : FairnessRule::LineLogicAlone;
    for (int32_t c = 0; c < 36; ++c) options.Locked.push_back(rng() % 2 == 0 ? 1 : 0);
    const RepairResult result = RepairCells(cells, options);
    for (const int32_t cell : Differing(cells, result.Cells)) EXPECT_EQ(options.Locked[ToSize(cell)], 0) << i;
    if (result.Outcome != RepairOutcome::Repaired) continue;
    ++repaired;
    EXPECT_TRUE(IsFair(result.Cells, options.Rule)) << i;
  }
  EXPECT_GT(repaired, 5);
}

TEST(RepairCellsTest, NeverMoreChangesThanAllowed) {
  Rng rng(72);
  int32_t over = 0, within = 0;
  for (int32_t i = 0; i < 24; ++i) {
    const PictureCells cells = RandomGrid(rng, 7, 7, 33);
    RepairOptions options;
    options.Rule = i % 2 == 0 ? FairnessRule::Unique : FairnessRule::LineLogicAlone;
    options.MaxChanges = i % 3;
    const RepairResult result = RepairCells(cells, options);
    const auto changes = static_cast<int32_t>(Differing(cells, result.Cells).size());
    EXPECT_LE(changes, *options.MaxChanges) << i;
    if (result.Outcome == RepairOutcome::OverChangeLimit) {
      EXPECT_EQ(changes, 0);
      ++over;
      continue;
    }
    EXPECT_TRUE(result.Outcome == RepairOutcome::Repaired || result.Outcome == RepairOutcome::AlreadyFair) << i;
    EXPECT_TRUE(IsFair(result.Cells, options.Rule)) << i;
    ++within;
  }
  EXPECT_GT(over, 0);
  EXPECT_GT(within, 0);
}

TEST(RepairCellsTest, ThePixelNearestTheThresholdChanges) {
  // Any one of the four cells makes the swap fair; the one whose grey lies
  // nearest the threshold is taken, whichever it is.
  const PictureCells swap = Grid({"#.", ".#"});
  const uint32_t far[4] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000};
  const uint32_t near[4] = {0x7A7A7A, 0x878787, 0x868686, 0x7B7B7B};
  for (std::size_t nearest = 0; nearest < 4; ++nearest) {
    PixelGrid pixels{2, 2, {far[0], far[1], far[2], far[3]}};
    pixels.Values[nearest] = near[nearest];
    RepairOptions options;
    options.ChangeCost = PixelChangeCosts(pixels);
    EXPECT_EQ(RepairCells(swap, options).Changed, std::vector<int32_t>{static_cast<int32_t>(nearest)});
  }
}

// Whether some single change of `cells` makes it fair, and the least seen
// shape change among those that do.
std::optional<ShapeChange> LeastSeenSingleFix(PictureCells cells, FairnessRule rule) {
  std::optional<ShapeChange> best;
  for (int32_t cell = 0; cell < static_cast<int32_t>(cells.Values.size()); ++cell) {
    const ShapeChange shape = ShapeChangeOf(cells, cell);
    Flip(cells, cell);
    if (IsFair(cells, rule) && (!best || shape < *best)) best = shape;
    Flip(cells, cell);
  }
  return best;
}

TEST(RepairCellsTest, ALineDrawingGetsTheChangeThatShowsLeast) {
  // Grids that one change makes fair: the change made is one that touches
  // its new colour and keeps the shapes whenever such a one exists.
  Rng rng(73);
  int32_t compared = 0;
  for (int32_t i = 0; i < 60 && compared < 12; ++i) {
    const PictureCells cells = RandomGrid(rng, 6, 6, 25);
    const FairnessRule rule = i % 2 == 0 ? FairnessRule::Unique : FairnessRule::LineLogicAlone;
    if (IsFair(cells, rule)) continue;
    const std::optional<ShapeChange> best = LeastSeenSingleFix(cells, rule);
    if (!best) continue;
    RepairOptions options;
    options.Rule = rule;
    const RepairResult result = RepairCells(cells, options);
    ASSERT_EQ(result.Changed.size(), 1u) << i;
    EXPECT_EQ(ShapeChangeOf(cells, result.Changed.front()), *best) << i;
    EXPECT_TRUE(IsFair(result.Cells, rule));
    ++compared;
  }
  EXPECT_GE(compared, 8);
}

TEST(FairPictureTest, PathGetsFairBeforeTheExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cat.bmp", "cat-fair.bmp"},         {"dir/cat.BMP", "dir/cat-fair.BMP"}, {"a.b/cat", "a.b/cat-fair.bmp"},
      {"cat.tar.bmp", "cat.tar-fair.bmp"}, {".bmp", ".bmp-fair.bmp"},           {"dir/.hidden", "dir/.hidden-fair.bmp"},
  };
  for (const auto& [picture, fair] : cases) EXPECT_EQ(FairPicturePath(picture), fair) << picture;
}

TEST(FairPictureTest, A24BitFileReadsBackExactly) {
  // A width whose rows need padding, colours on both sides of the threshold.
  const PixelGrid repainted{3, 2, {0x102030, 0x000000, 0x808080, 0xFFFFFF, 0x000001, 0xFFFFFE}};
  std::string bytes;
  ASSERT_TRUE(EncodeBmp24(repainted, bytes));
  EXPECT_EQ(bytes.size(), 54u + 2u * 12u);
  TempDir folder;
  ASSERT_EQ(ReplaceFileBytes(WideFromUtf8(folder / "out.bmp"), bytes), u"");
  EXPECT_EQ(ListFolder(folder.Path), std::vector<std::string>{"out.bmp"});
  PixelGrid loaded;
  ASSERT_TRUE(LoadBitmapGrid(WideFromUtf8(folder / "out.bmp"), loaded));
  EXPECT_EQ(loaded.Width, 3);
  EXPECT_EQ(loaded.Height, 2);
  EXPECT_EQ(loaded.Values, repainted.Values);
}

TEST(FairPictureTest, FairOnlyByTheRuleAndWithThePictureAsItsOneSolution) {
  const PictureCells plus = Grid({"..#..", "..#..", "#####", "..#..", "..#.."});
  const SolveResult plusVerdict = SolvePuzzle(CluesFromCells(plus));
  EXPECT_TRUE(ConfirmFair(plus, plusVerdict, FairnessRule::Unique));
  EXPECT_TRUE(ConfirmFair(plus, plusVerdict, FairnessRule::LineLogicAlone));
  PictureCells other = plus;
  other.Values[0] = Cell::Filled;
  EXPECT_FALSE(ConfirmFair(other, plusVerdict, FairnessRule::Unique));
  // Unique, but only by guessing.
  const PictureCells guess = Grid({"#..#.", ".##..", ".....", "#####", "#.#.#"});
  const SolveResult guessVerdict = SolvePuzzle(CluesFromCells(guess));
  EXPECT_TRUE(ConfirmFair(guess, guessVerdict, FairnessRule::Unique));
  EXPECT_FALSE(ConfirmFair(guess, guessVerdict, FairnessRule::LineLogicAlone));
  const PictureCells diagonal = Grid({"#.", ".#"});
  EXPECT_FALSE(ConfirmFair(diagonal, SolvePuzzle(CluesFromCells(diagonal)), FairnessRule::Unique));
}

TEST(FairPictureTest, AFailedWriteLeavesTheEarlierFileAndNothingElse) {
  TempDir folder;
  WriteFileBytes(folder / "old.bmp", "earlier");
  EXPECT_NE(ReplaceFileBytes(WideFromUtf8(folder / "missing/out.bmp"), "new"), u"");
  // A folder in the way: the rename fails, the partial file is removed.
  std::filesystem::create_directory(folder / "taken.bmp");
  EXPECT_NE(ReplaceFileBytes(WideFromUtf8(folder / "taken.bmp"), "new"), u"");
  EXPECT_EQ(ListFolder(folder.Path), (std::vector<std::string>{"old.bmp", "taken.bmp"}));
  EXPECT_EQ(ReplaceFileBytes(WideFromUtf8(folder / "old.bmp"), "new"), u"");
  EXPECT_EQ(ReadFileBytes(folder / "old.bmp"), "new");
}

TEST(RepairReportTest, RepairOptionsOnTheCommandLine) {
  struct Case {
    std::vector<std::string> Arguments;
    bool Accepted;
    bool Repair;
    bool Line;
  };
  const Case cases[] = {
      {{"a.bmp"}, true, false, false},
      {{"--repair", "a.bmp"}, true, true, false},
      {{"--repair", "--line", "a.bmp"}, true, true, true},
      {{"a.bmp", "--line", "--repair"}, true, true, true},
      {{"--", "--repair"}, true, false, false},  // a picture of that name
      {{"--line", "a.bmp"}, false, false, false},
      {{"--repair"}, false, false, false},
  };
  for (const Case& c : cases) {
    CheckOptions options;
    std::string error;
    const std::string what = testing::PrintToString(c.Arguments);
    ASSERT_EQ(ParseCheckOptions(c.Arguments, options, error), c.Accepted) << what;
    if (!c.Accepted) continue;
    EXPECT_EQ(options.Repair, c.Repair) << what;
    EXPECT_EQ(options.RepairLineLogic, c.Line) << what;
  }
}

TEST(RepairReportTest, TheGridMarksTheChanges) {
  EXPECT_EQ(FormatChangedGrid(Grid({"#.#", "..#"}), {2, 4}),
            "  (# filled, . empty, * changed to filled, o changed to empty)\n"
            "  #.*\n"
            "  .o#\n");
}

}  // namespace
