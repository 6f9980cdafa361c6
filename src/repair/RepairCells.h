#pragma once
// Turns a picture whose puzzle is not fair into one whose puzzle is, by
// changing a few cells (filled to empty or empty to filled).
//
// Fair means unique (the solver finds exactly one solution) or, when asked,
// solved by line logic alone. Line logic that leaves no cell open is fair
// by either rule without a full solve; a full solve gets the picture as its
// known solution, so that a second solution near it shows at once (the
// search near it within a fixed work for each cell, so that a unique
// picture pays the same for it whatever the time left), and a solve that
// runs out of its share of the time decides nothing (it is asked again
// with more time, or the repair goes on). Every verdict the solver gives
// is remembered for the rest of the repair: its passes and ways come back
// to the same pictures. A picture fair as given is left alone. The repair
// works in these passes:
//   1. Greedy: while the puzzle is not fair, take the unsettled cells
//      (where two solutions differ and their neighbours; else the smallest
//      regions of the cells line logic leaves open, with their
//      neighbours, then cells spread over all open ones; never a locked
//      cell), try changing each in turn (at most 40), and keep the change
//      after which line logic leaves the fewest cells open, the least seen
//      of those that do as well (ChangeCost.h). Under the unique rule the
//      kept change is solved in full: that says whether the puzzle is
//      unique now, and where two solutions still differ (a second solution
//      found once is tried again on later pictures before any solve). A
//      large picture whose open cells settle too slowly for the time left
//      makes one change in each of its smallest regions per round.
//   2. Pruning: try undoing each change, the most seen first; keep it
//      undone while the picture stays fair.
//   Passes 1 and 2 run again with other ways of picking candidates (lines
//   with the least room to spare first; an even spread) while time allows,
//   each within twice the checks of the first, and given up once it keeps
//   as many changes as the best so far; the fewest changes win. Then each
//   of the winner's changes that shows more than a cell near it would is
//   moved there when the picture stays fair (by a quick check; after four
//   quick checks that ran out of time, no more moves are tried).
//   3. Where it is cheap (small pictures, a small unsettled area), every
//      set of one or two changes, when that is fewer than passes 1 and 2
//      found, is tried on the picture as drawn, the least seen first.
// When the deadline comes after a fair picture was found, that picture is
// the answer (CutShort).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "solver/Cell.h"

enum class FairnessRule {
  Unique,          // exactly one solution, guessing allowed
  LineLogicAlone,  // solved by line logic alone, no guessing
};

struct RepairOptions {
  FairnessRule Rule = FairnessRule::Unique;
  // The repair stops at this time and keeps the best fair picture found.
  std::optional<std::chrono::steady_clock::time_point> Deadline;
  // Pass 3's allowance: fairness checks times the picture's cells (about
  // 2400 checks of a 7 × 7 picture, enough for every pair of cells; 12 of
  // a 100 × 100 one).
  int64_t SmallSearchWork = 120000;
  // Cells that must keep their value (one byte per cell, 1 = keep), or
  // empty for none: the dark pixels of --keep's mask.
  std::vector<uint8_t> Locked;
  // The most cells the repair may change (--max-changes); unset, no cap.
  std::optional<int32_t> MaxChanges;
  // How much changing each cell would show (one per cell, lower is less
  // seen), or empty when all cost the same: from the picture's pixels, see
  // PixelChangeCosts. The repair prefers cheap cells among changes that do
  // the same work.
  std::vector<uint16_t> ChangeCost;
  // The most time one full solve of a changed picture may take, on top of
  // its share of the time left (a tenth, at least a quarter second); unset,
  // the share alone. A check cut short decides nothing: the repair goes on
  // or asks again with more time. Tests set it near zero to see that.
  std::optional<std::chrono::steady_clock::duration> CheckTimeCap;
  // Under the unique rule: a repair under the line-logic rule runs on a
  // second thread beside it, as insurance, and its picture is taken when
  // the unique rule finds none in time (a picture line logic solves has
  // one solution). On the hardest drawings every changed picture needs a
  // long proof of uniqueness, where line logic settles one within
  // seconds. Set only where a core is free for it (velmora-check checking
  // one file at a time); where no thread can be started it is skipped.
  bool LineInsurance = false;
  // When given: the repair stops, as at its deadline, once this is true
  // (set by another thread); it then runs without LineInsurance.
  const std::atomic<bool>* Stop = nullptr;
};

enum class RepairOutcome {
  AlreadyFair,      // nothing to change
  Repaired,         // Cells is fair
  TimedOut,         // no fair picture found before the deadline
  NotFound,         // the greedy pass ran out of cells to change (not seen in practice)
  OverChangeLimit,  // no fair picture within MaxChanges changes
};

struct RepairResult {
  RepairOutcome Outcome = RepairOutcome::NotFound;
  // The repaired picture, or the picture as given when there is no fair
  // one.
  PictureCells Cells;
  // Row-major indexes of the changed cells, ascending.
  std::vector<int32_t> Changed;
  // True when the deadline came during pass 2 or 3: Cells is fair, but
  // fewer changes might have done.
  bool CutShort = false;
  int64_t FairnessChecks = 0;  // puzzles solved along the way
  int32_t GreedyChanges = 0;   // changes after pass 1, before pruning
};

RepairResult RepairCells(const PictureCells& picture, const RepairOptions& options);

// The cells line logic leaves open for the clues of `cells`: every row and
// column solved exactly, again and again, until nothing changes. Returns
// how many are open and sets `open` (one byte per cell, 1 = open).
int32_t FindLineOpenCells(const PictureCells& cells, std::vector<uint8_t>& open);
