#pragma once
// The repair's own header: the picture being changed, its clues kept up to
// date cell by cell, and the fairness checks of RepairCells' passes.

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "repair/RepairCells.h"
#include "solver/Clues.h"
#include "solver/LineSolver.h"

enum class Fairness { Fair, NotFair, Undecided };

// How much of the time left one full solve may take: a candidate's share
// (a tenth, so that one hard puzzle cannot use up the whole time), or a
// long one (half) for a verdict the repair cannot go on without, or a
// quick one (a sixteenth of the share) for a choice the repair can go
// without.
enum class CheckLength { Share, Long, Quick };

// How pass 1 picks the cells it tries when no second solution points the
// way: the smallest regions of open cells first, then a sample spread
// evenly over every open cell; half the sample those whose change leaves
// their lines the least room to spare; or the spread sample alone.
enum class CandidateWay { RegionsFirst, TightFirst, SpreadOnly };

// The solver's verdicts on the pictures one repair has checked (and the
// counts of the cells line logic leaves open on them), shared by
// its passes and its ways of choosing candidates, which mostly walk the same
// pictures again: under the unique rule the regions-first way and the
// spread one differ only where no second solution points the way. A
// verdict the solver decided does not depend on the time it was given, so
// it holds for every later check of the same picture.
class VerdictMemo {
 public:
  struct Entry {
    Fairness Verdict = Fairness::Undecided;
    std::vector<int32_t> Differing;  // NotFair: where two solutions differ
  };
  const Entry* Find(const std::vector<Cell>& cells, uint64_t hash) const;
  void Add(const std::vector<Cell>& cells, uint64_t hash, Entry entry);
  // How many cells line logic leaves open on a picture, as counted before
  // (LineOpen).
  std::optional<int32_t> FindOpen(const std::vector<Cell>& cells, uint64_t hash) const;
  void AddOpen(const std::vector<Cell>& cells, uint64_t hash, int32_t open);

 private:
  struct Stored {
    std::vector<Cell> Cells;
    Entry Verdict;
  };
  struct StoredOpen {
    std::vector<Cell> Cells;
    int32_t Open = 0;
  };
  std::unordered_multimap<uint64_t, Stored> Entries;
  std::unordered_multimap<uint64_t, StoredOpen> OpenCounts;
  std::size_t StoredCells = 0;
  std::size_t StoredOpenCells = 0;
};

class RepairWork {
 public:
  // With `memo`, verdicts are looked up there before a solve and kept
  // there after one.
  RepairWork(const PictureCells& picture, const RepairOptions& options, VerdictMemo* memo = nullptr);

  const PictureCells& Cells() const { return Picture; }
  const RepairOptions& Options() const { return Opts; }
  int64_t Checks() const { return CheckCount; }
  // Expired once `checks` fairness checks were made (and at the deadline).
  void LimitChecks(int64_t checks) { CheckLimit = checks; }
  bool Expired() const;
  // Whether `part`/`whole` of the time from the start to the deadline has
  // passed (never without a deadline).
  bool PastShare(int32_t part, int32_t whole) const;

  void Flip(int32_t cell);

  CandidateWay Way() const { return Candidates; }
  void SetWay(CandidateWay way) { Candidates = way; }

  // Whether `cell` may change (not locked).
  bool Movable(int32_t cell) const;

  // How much changing `cell` now would show, lower is less seen: its pixel's
  // cost first when the picture has costs that differ, else its shape
  // change (ChangeCost.h).
  uint32_t Look(int32_t cell) const;

  // How many cells line logic leaves open; with `cells`, which (ascending).
  int32_t LineOpen(std::vector<int32_t>* cells);

  // A quick estimate of LineOpen after a change of `cell`: line logic from
  // the picture's own values everywhere but at `open` (the cells open
  // before the change) and along the cell's row and column, whose clues
  // the change alters. Cells settled before stay settled, so it can count
  // fewer than LineOpen; on a large picture it takes a fraction of its
  // time, as nearly every line is known. A `cell` of -1: no change, the
  // estimate's own measure of the picture as it is.
  int32_t LineOpenNear(int32_t cell, const std::vector<int32_t>& open);

  // Whether the picture as it is now is fair. Line logic that leaves no
  // cell open says fair at once; else, under the unique rule, a second
  // solution found before that fits says not fair, then a verdict on the
  // same picture in the memo, then the solver decides, with the picture as
  // the known solution (a second solution near it shows in milliseconds).
  // When it is not unique and `differing` is given, it receives the cells
  // where two solutions differ.
  Fairness Judge(std::vector<int32_t>* differing = nullptr, CheckLength length = CheckLength::Share);

 private:
  std::optional<std::chrono::steady_clock::time_point> CheckDeadline(CheckLength length) const;
  bool LineKeepsClue(bool row, int32_t index);
  bool PatternFits(const std::vector<int32_t>& pattern);
  bool KnownPatternFits(std::vector<int32_t>* differing);
  void NotePattern(std::vector<int32_t> pattern);

  const RepairOptions& Opts;
  std::chrono::steady_clock::time_point Start;
  PictureCells Picture;
  PuzzleClues Clues;
  LineSolver LineLogic;
  std::vector<Cell> ColumnCells;
  std::vector<uint8_t> Marks;
  std::vector<CellState> Known;
  bool CostsDiffer = false;
  CandidateWay Candidates = CandidateWay::RegionsFirst;
  // The cells where a second solution differed from the picture, for each
  // second solution the solver found (the most recent last): the same
  // swap mostly fits again once the change that broke it is undone.
  std::vector<std::vector<int32_t>> Patterns;
  int64_t CheckCount = 0;
  std::optional<int64_t> CheckLimit;
  VerdictMemo* Memo = nullptr;
  // The picture's cells hashed (CellKey of each filled cell, xored), kept
  // up to date by Flip, for Memo.
  uint64_t PictureHash = 0;
};

// The cells line logic leaves open on `clues`, from nothing known: how
// many, and which in `open` when given (1 = open).
int32_t CountLineOpenCells(const PuzzleClues& clues, LineSolver& solver, std::vector<uint8_t>* open);
