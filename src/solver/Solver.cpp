#include "solver/Solver.h"

#include <algorithm>

#include "core/Checked.h"

namespace {

using Clock = std::chrono::steady_clock;

// Work units (see LineSolver::LastWork) between two looks at the clock.
constexpr std::size_t ClockInterval = std::size_t{1} << 16;

// A remembered line result: the line's known cells before (as bit masks)
// and after line solving.
struct LineMemo {
  uint64_t Filled = 0;
  uint64_t Empty = 0;
  uint64_t ResultFilled = 0;
  uint64_t ResultEmpty = 0;
  int32_t Line = -1;
  bool Contradiction = false;
};

// Entries of the line memo: 128 for each cell, as a power of two, from 256
// to 2^17 (6 MB), so that small puzzles do not pay for a large memo.
std::size_t LineMemoSize(int32_t cellCount) {
  std::size_t size = 256;
  while (size < ToSize(cellCount) * 128 && size < (std::size_t{1} << 17)) size *= 2;
  return size;
}

class Search {
 public:
  Search(const PuzzleClues& clues, const SolveOptions& options)
      : clues_(clues), options_(options), lineSolver_(options.LineTableLimit) {}

  SolveResult Run();

 private:
  // When the search stops on finding a solution.
  enum class Goal {
    KeepGoing,      // never: probing at the root collects what it meets
    AnySolution,    // at the first solution
    OtherSolution,  // at a solution other than the first one found
  };

  // A branch of the depth-first search: the cell guessed, the value still to
  // try (CellUnknown once both were tried) and the trail length before it.
  struct Frame {
    int32_t Cell;
    uint8_t Remaining;
    std::size_t Mark;
  };

  // Lines: rows 0..Height-1, then columns.
  int32_t LineCount() const { return height_ + width_; }
  int32_t RowLine(int32_t cell) const { return cell / width_; }
  int32_t ColumnLine(int32_t cell) const { return height_ + cell % width_; }

  void MarkDirty(int32_t line);
  void ClearQueue();
  void Assign(int32_t cell, uint8_t value, int32_t exceptLine = -1);
  void UndoTo(std::size_t mark);
  bool Stopped() const { return timedOut_ || done_; }
  bool ClockExpired();
  bool Propagate();
  bool SolveLine(int32_t line);
  void CollectCandidates(std::size_t since);
  bool ProbeToFixpoint(int32_t depth, std::size_t since, bool everyCell);
  int32_t FirstUnknownCell() const;
  void RecordSolution();
  void Explore(int32_t baseDepth, std::size_t entryMark);

  const PuzzleClues& clues_;
  const SolveOptions& options_;
  LineSolver lineSolver_;
  int32_t width_ = 0;
  int32_t height_ = 0;

  std::vector<uint8_t> cells_;
  std::vector<int32_t> trail_;
  int32_t unknown_ = 0;

  // Dirty lines, first in first out, each at most once.
  std::vector<int32_t> queue_;
  std::vector<uint8_t> queued_;
  std::size_t queueHead_ = 0;
  std::size_t queueCount_ = 0;

  std::vector<uint8_t> lineBuffer_;
  std::vector<LineMemo> memo_;
  std::vector<std::pair<int32_t, uint8_t>> probeChanges_;
  std::vector<std::pair<int32_t, uint8_t>> common_;
  std::vector<Frame> frames_;

  // Cells to probe: the open cells of the lines that changed.
  std::vector<int32_t> candidates_;
  std::vector<uint32_t> lineStamp_;
  std::vector<uint32_t> cellStamp_;
  std::vector<int32_t> touchedLines_;
  uint32_t stamp_ = 0;

  // At the root: how many cells each value of each cell set when probed.
  std::vector<int32_t> rootFilledCount_;
  std::vector<int32_t> rootEmptyCount_;

  // The branch chosen by the last probing round.
  int32_t bestCell_ = -1;
  uint8_t bestFirst_ = CellFilled;

  Goal goal_ = Goal::KeepGoing;
  bool done_ = false;
  bool timedOut_ = false;
  std::size_t work_ = 0;
  std::size_t nextClockCheck_ = ClockInterval;

  std::vector<uint8_t> first_;  // the first solution found
  std::vector<uint8_t> found_;  // a solution other than first_
  int32_t maxDepth_ = 0;
  int64_t nodes_ = 0;
  int64_t probes_ = 0;
};

void Search::MarkDirty(int32_t line) {
  const std::size_t index = ToSize(line);
  if (queued_[index] != 0) return;
  queued_[index] = 1;
  queue_[(queueHead_ + queueCount_) % queue_.size()] = line;
  ++queueCount_;
}

void Search::ClearQueue() {
  while (queueCount_ > 0) {
    queued_[ToSize(queue_[queueHead_])] = 0;
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueCount_;
  }
}

void Search::Assign(int32_t cell, uint8_t value, int32_t exceptLine) {
  cells_[ToSize(cell)] = value;
  trail_.push_back(cell);
  --unknown_;
  const int32_t row = RowLine(cell);
  const int32_t column = ColumnLine(cell);
  if (row != exceptLine) MarkDirty(row);
  if (column != exceptLine) MarkDirty(column);
}

void Search::UndoTo(std::size_t mark) {
  while (trail_.size() > mark) {
    cells_[ToSize(trail_.back())] = CellUnknown;
    trail_.pop_back();
    ++unknown_;
  }
}

bool Search::ClockExpired() {
  if (work_ < nextClockCheck_) return false;
  nextClockCheck_ = work_ + ClockInterval;
  if (options_.Deadline && Clock::now() >= *options_.Deadline) timedOut_ = true;
  return timedOut_;
}

uint64_t MixLineKey(uint64_t filled, uint64_t empty, int32_t line) {
  uint64_t h = filled * 0x9E3779B97F4A7C15u ^ (empty + 0x632BE59BD9B4E019u) * 0xC2B2AE3D27D4EB4Fu ^
               static_cast<uint64_t>(static_cast<uint32_t>(line)) * 0x165667B19E3779F9u;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9u;
  h ^= h >> 32;
  return h;
}

// Line solving of one line; false on a contradiction. Lines of up to 64
// cells go through the memo first: probing meets the same line in the same
// state again and again.
bool Search::SolveLine(int32_t line) {
  const bool isRow = line < height_;
  const int32_t index = isRow ? line : line - height_;
  const int32_t length = isRow ? width_ : height_;
  const std::size_t first = isRow ? ToSize(index) * ToSize(width_) : ToSize(index);
  const std::size_t step = isRow ? 1 : ToSize(width_);
  lineBuffer_.resize(ToSize(length));
  uint64_t filled = 0;
  uint64_t empty = 0;
  const bool memoised = !memo_.empty() && length <= 64;
  for (std::size_t i = 0; i < lineBuffer_.size(); ++i) {
    const uint8_t value = cells_[first + i * step];
    lineBuffer_[i] = value;
    if (memoised && value == CellFilled) filled |= uint64_t{1} << i;
    if (memoised && value == CellEmpty) empty |= uint64_t{1} << i;
  }
  LineMemo* entry = nullptr;
  if (memoised) {
    entry = &memo_[MixLineKey(filled, empty, line) & (memo_.size() - 1)];
    if (entry->Line == line && entry->Filled == filled && entry->Empty == empty) {
      work_ += lineBuffer_.size();
      if (entry->Contradiction) return false;
      for (std::size_t i = 0; i < lineBuffer_.size(); ++i) {
        const uint64_t bit = uint64_t{1} << i;
        if (((filled | empty) & bit) != 0) continue;
        if ((entry->ResultFilled & bit) != 0) Assign(static_cast<int32_t>(first + i * step), CellFilled, line);
        if ((entry->ResultEmpty & bit) != 0) Assign(static_cast<int32_t>(first + i * step), CellEmpty, line);
      }
      return true;
    }
  }
  const RunList& runs = isRow ? clues_.Rows[ToSize(index)] : clues_.Columns[ToSize(index)];
  const LineOutcome outcome = lineSolver_.Solve(runs, lineBuffer_);
  work_ += lineSolver_.LastWork();
  if (outcome == LineOutcome::Skipped) return true;
  if (entry != nullptr) {
    *entry = LineMemo{filled, empty, 0, 0, line, outcome == LineOutcome::Contradiction};
  }
  if (outcome == LineOutcome::Contradiction) return false;
  for (std::size_t i = 0; i < lineBuffer_.size(); ++i) {
    const std::size_t cell = first + i * step;
    if (entry != nullptr && lineBuffer_[i] == CellFilled) entry->ResultFilled |= uint64_t{1} << i;
    if (entry != nullptr && lineBuffer_[i] == CellEmpty) entry->ResultEmpty |= uint64_t{1} << i;
    if (cells_[cell] == CellUnknown && lineBuffer_[i] != CellUnknown) {
      Assign(static_cast<int32_t>(cell), lineBuffer_[i], line);
    }
  }
  return true;
}

// Line logic until no dirty line is left; false on a contradiction or when
// the clock ran out (timedOut_ tells which).
bool Search::Propagate() {
  while (queueCount_ > 0) {
    if (ClockExpired()) {
      ClearQueue();
      return false;
    }
    const int32_t line = queue_[queueHead_];
    queueHead_ = (queueHead_ + 1) % queue_.size();
    --queueCount_;
    queued_[ToSize(line)] = 0;
    if (!SolveLine(line)) {
      ClearQueue();
      return false;
    }
  }
  return true;
}

void Search::RecordSolution() {
  std::vector<uint8_t> solution(cells_.size());
  for (std::size_t i = 0; i < cells_.size(); ++i) solution[i] = cells_[i] == CellFilled ? 1 : 0;
  if (first_.empty()) {
    first_ = std::move(solution);
    if (goal_ == Goal::AnySolution) done_ = true;
    return;
  }
  if (solution == first_) return;
  // A second solution settles the question whatever the goal.
  found_ = std::move(solution);
  done_ = true;
}

// The open cells of every line that holds a cell set since trail position
// `since`, into candidates_.
void Search::CollectCandidates(std::size_t since) {
  ++stamp_;
  touchedLines_.clear();
  for (std::size_t t = since; t < trail_.size(); ++t) {
    for (const int32_t line : {RowLine(trail_[t]), ColumnLine(trail_[t])}) {
      if (lineStamp_[ToSize(line)] == stamp_) continue;
      lineStamp_[ToSize(line)] = stamp_;
      touchedLines_.push_back(line);
    }
  }
  candidates_.clear();
  for (const int32_t line : touchedLines_) {
    const bool isRow = line < height_;
    const int32_t index = isRow ? line : line - height_;
    const int32_t length = isRow ? width_ : height_;
    for (int32_t i = 0; i < length; ++i) {
      const int32_t cell = isRow ? index * width_ + i : i * width_ + index;
      if (cells_[ToSize(cell)] != CellUnknown || cellStamp_[ToSize(cell)] == stamp_) continue;
      cellStamp_[ToSize(cell)] = stamp_;
      candidates_.push_back(cell);
    }
  }
  std::sort(candidates_.begin(), candidates_.end());
}

int32_t Search::FirstUnknownCell() const {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i] == CellUnknown) return static_cast<int32_t>(i);
  }
  return -1;
}

// Probing: tries open cells both ways, with line logic after each try. A
// value that leads to a contradiction gives the cell the other value; cells
// that both values set alike are set. The first round tries every open cell
// (`everyCell`) or those in lines changed since trail position `since`;
// each later round those in lines the round before changed, until a round
// changes nothing. Leaves the best branch cell of the last round in
// bestCell_ (unchanged when nothing was tried). False when the node has no
// solution or the search stopped.
bool Search::ProbeToFixpoint(int32_t depth, std::size_t since, bool everyCell) {
  if (everyCell) {
    candidates_.clear();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      if (cells_[i] == CellUnknown) candidates_.push_back(static_cast<int32_t>(i));
    }
  } else {
    CollectCandidates(since);
  }
  std::vector<int32_t> round;
  while (!candidates_.empty() && unknown_ > 0) {
    round.swap(candidates_);
    const std::size_t roundMark = trail_.size();
    bestCell_ = -1;
    int64_t bestScore = -1;
    for (const int32_t cell : round) {
      if (cells_[ToSize(cell)] != CellUnknown) continue;
      ++probes_;
      maxDepth_ = std::max(maxDepth_, depth + 1);
      const std::size_t mark = trail_.size();

      // On stopping, the node is left as it was before this probe.
      const auto stop = [&] {
        UndoTo(mark);
        return false;
      };
      Assign(cell, CellFilled);
      const bool filledWorks = Propagate();
      if (timedOut_) return stop();
      if (filledWorks && unknown_ == 0) {
        RecordSolution();
        if (done_) return stop();
      }
      probeChanges_.clear();
      for (std::size_t i = mark + 1; i < trail_.size(); ++i) {
        probeChanges_.emplace_back(trail_[i], cells_[ToSize(trail_[i])]);
      }
      const std::size_t filledCount = trail_.size() - mark;
      UndoTo(mark);

      Assign(cell, CellEmpty);
      const bool emptyWorks = Propagate();
      if (timedOut_) return stop();
      if (emptyWorks && unknown_ == 0) {
        RecordSolution();
        if (done_) return stop();
      }
      const std::size_t emptyCount = trail_.size() - mark;
      if (depth == 0 && !rootFilledCount_.empty()) {
        rootFilledCount_[ToSize(cell)] = filledWorks ? static_cast<int32_t>(filledCount) : -1;
        rootEmptyCount_[ToSize(cell)] = emptyWorks ? static_cast<int32_t>(emptyCount) : -1;
      }

      if (!filledWorks && !emptyWorks) {
        UndoTo(mark);
        return false;
      }
      if (!filledWorks) continue;  // the empty try stands
      common_.clear();
      if (emptyWorks) {
        for (const auto& change : probeChanges_) {
          if (cells_[ToSize(change.first)] == change.second) common_.push_back(change);
        }
      }
      UndoTo(mark);
      if (!emptyWorks) {
        Assign(cell, CellFilled);
        if (!Propagate()) return false;
        continue;
      }
      if (!common_.empty()) {
        for (const auto& [other, value] : common_) Assign(other, value);
        // Every probe starts from a state line logic has finished with.
        if (!Propagate()) return false;
      }
      const int64_t score = static_cast<int64_t>(filledCount) * static_cast<int64_t>(emptyCount);
      if (score > bestScore) {
        bestScore = score;
        bestCell_ = cell;
        bestFirst_ = filledCount <= emptyCount ? CellFilled : CellEmpty;
      }
    }
    if (trail_.size() == roundMark) break;
    CollectCandidates(roundMark);
  }
  return true;
}

// Depth-first search from the current state, without recursion (a large
// picture can need a deep search). `entryMark` is the trail position from
// which the current state is new to probing. Returns with the state as it
// found it when the subtree is exhausted; when it stops early the caller
// undoes. Once a first solution is known, each branch tries that
// solution's value first: a search for another solution then stays near
// the first one, where another solution is most often found.
void Search::Explore(int32_t baseDepth, std::size_t entryMark) {
  const std::size_t base = frames_.size();
  bool enterNode = true;
  std::size_t nodeMark = entryMark;
  for (;;) {
    if (enterNode) {
      ++nodes_;
      const int32_t depth = baseDepth + static_cast<int32_t>(frames_.size() - base);
      maxDepth_ = std::max(maxDepth_, depth);
      if (unknown_ == 0) {
        RecordSolution();
      } else if (ProbeToFixpoint(depth, nodeMark, false)) {
        if (unknown_ == 0) {
          RecordSolution();
        } else {
          int32_t cell = bestCell_;
          if (cell < 0 || cells_[ToSize(cell)] != CellUnknown) cell = FirstUnknownCell();
          uint8_t value = bestFirst_;
          if (!first_.empty()) value = first_[ToSize(cell)] == 1 ? CellFilled : CellEmpty;
          nodeMark = trail_.size();
          frames_.push_back(Frame{cell, value == CellFilled ? CellEmpty : CellFilled, nodeMark});
          Assign(cell, value);
          enterNode = Propagate();
          continue;
        }
      }
    }
    if (Stopped()) {
      frames_.resize(base);
      return;
    }
    // Back to the deepest branch with a value still to try.
    enterNode = false;
    while (frames_.size() > base && !enterNode) {
      Frame& frame = frames_.back();
      UndoTo(frame.Mark);
      if (frame.Remaining == CellUnknown) {
        frames_.pop_back();
        continue;
      }
      const uint8_t value = frame.Remaining;
      frame.Remaining = CellUnknown;
      nodeMark = frame.Mark;
      Assign(frame.Cell, value);
      enterNode = Propagate();
      if (Stopped()) {
        frames_.resize(base);
        return;
      }
    }
    if (!enterNode) return;
  }
}

SolveResult Search::Run() {
  SolveResult result;
  width_ = clues_.Width;
  height_ = clues_.Height;
  if (width_ < 0 || height_ < 0 || clues_.Rows.size() != ToSize(height_) || clues_.Columns.size() != ToSize(width_)) {
    FailIndex();
  }
  const int32_t count = CheckedMul(width_, height_);
  if (count == 0) {
    result.Outcome = Verdict::Unique;
    result.LineLogicAlone = true;
    return result;
  }
  const std::size_t cellCount = ToSize(count);
  cells_.assign(cellCount, CellUnknown);
  unknown_ = count;
  trail_.reserve(cellCount);
  queue_.assign(ToSize(LineCount()), 0);
  queued_.assign(ToSize(LineCount()), 0);
  lineStamp_.assign(ToSize(LineCount()), 0);
  cellStamp_.assign(cellCount, 0);
  for (int32_t line = 0; line < LineCount(); ++line) MarkDirty(line);

  const auto finish = [&](Verdict outcome) {
    result.Outcome = outcome;
    result.SearchNodes = std::max<int64_t>(nodes_, 1);
    result.Probes = probes_;
    result.GuessDepth = maxDepth_;
    result.First = first_;
    return result;
  };

  // Line logic alone.
  const bool consistent = Propagate();
  if (timedOut_) return finish(Verdict::Undecided);
  if (!consistent || unknown_ == 0) {
    result.LineLogicAlone = true;
    if (!consistent) return finish(Verdict::NoSolution);
    RecordSolution();
    return finish(Verdict::Unique);
  }

  // Probing at the root; it may meet solutions on the way. From here on the
  // same lines come back in the same states: remember short lines' results.
  if (std::min(width_, height_) <= 64) memo_.resize(LineMemoSize(count));
  rootFilledCount_.assign(cellCount, 0);
  rootEmptyCount_.assign(cellCount, 0);
  const bool rootConsistent = ProbeToFixpoint(0, 0, true);
  if (timedOut_) return finish(Verdict::Undecided);
  if (found_.empty()) {
    if (!rootConsistent) return finish(Verdict::NoSolution);
    if (unknown_ == 0) RecordSolution();

    // A first solution.
    if (first_.empty()) {
      const std::size_t rootMark = trail_.size();
      goal_ = Goal::AnySolution;
      Explore(0, rootMark);
      UndoTo(rootMark);
      done_ = false;
      if (timedOut_) return finish(Verdict::Undecided);
      if (first_.empty()) return finish(Verdict::NoSolution);
    }
  }

  // Another solution: each open cell in turn gets the value the first
  // solution does not give it, and a search looks for a solution so. None
  // found: the cell is fixed, and stays set for the cells after it. The
  // cells whose other value set the fewest cells when probed come first,
  // as a loose cell is the likeliest to go either way. When asked for the
  // cells that go either way, every open cell is tried; a solution found
  // shows every cell in which it differs from the first.
  goal_ = Goal::OtherSolution;
  std::vector<uint8_t> status(cellCount, CellFixed);
  std::vector<uint8_t> second;
  std::vector<int32_t> order;
  for (std::size_t i = 0; i < cellCount; ++i) {
    if (cells_[i] != CellUnknown) continue;
    status[i] = CellOpen;
    order.push_back(static_cast<int32_t>(i));
  }
  const auto otherCount = [&](int32_t cell) {
    const std::size_t i = ToSize(cell);
    return first_[i] == 1 ? rootEmptyCount_[i] : rootFilledCount_[i];
  };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return otherCount(a) < otherCount(b); });
  const auto noteSolution = [&](const std::vector<uint8_t>& solution) {
    if (second.empty()) second = solution;
    for (std::size_t i = 0; i < cellCount; ++i) {
      if (solution[i] != first_[i]) status[i] = CellEither;
    }
  };
  if (!found_.empty()) noteSolution(found_);

  for (const int32_t cell : order) {
    if (!second.empty() && !options_.FindEitherCells) break;
    const std::size_t i = ToSize(cell);
    if (cells_[i] != CellUnknown || status[i] == CellEither) continue;
    const uint8_t usual = first_[i] == 1 ? CellFilled : CellEmpty;
    const std::size_t mark = trail_.size();
    done_ = false;
    found_.clear();
    Assign(cell, usual == CellFilled ? CellEmpty : CellFilled);
    if (Propagate()) Explore(1, mark);
    UndoTo(mark);
    if (timedOut_) break;
    if (!found_.empty()) {
      noteSolution(found_);
      continue;
    }
    // No solution with the other value: fixed, and probing at the root may
    // now settle more.
    status[i] = CellFixed;
    Assign(cell, usual);
    done_ = false;
    found_.clear();
    const bool settled = Propagate() && ProbeToFixpoint(0, mark, false);
    if (timedOut_) break;
    if (!found_.empty()) noteSolution(found_);
    if (!settled && found_.empty()) break;  // not reached: the first solution fits every fixed cell
  }
  // Cells that line logic set after others were fixed are fixed too.
  for (std::size_t i = 0; i < cellCount; ++i) {
    if (status[i] == CellOpen && cells_[i] != CellUnknown) status[i] = CellFixed;
  }

  if (!second.empty()) {
    result.Second = second;
    if (options_.FindEitherCells) {
      for (std::size_t i = 0; i < cellCount; ++i) {
        if (status[i] == CellEither) ++result.EitherCount;
        if (status[i] == CellOpen) ++result.OpenCount;
      }
      result.CellStatus = std::move(status);
    }
    return finish(Verdict::NotUnique);
  }
  return finish(timedOut_ ? Verdict::Undecided : Verdict::Unique);
}

}  // namespace

SolveResult SolvePuzzle(const PuzzleClues& clues, const SolveOptions& options) {
  Search search(clues, options);
  return search.Run();
}
