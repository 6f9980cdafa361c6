// The choice of cells the repair changes: the three passes RepairCells.h
// describes, each fairness check by the solver or by its line logic.

#include "repair/RepairCells.h"

#include <algorithm>

#include "core/Checked.h"
#include "solver/Clues.h"
#include "solver/LineLogic.h"
#include "solver/LineSolver.h"
#include "solver/Solver.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pass 1 tries at most this many cells per change, spread evenly over the
// unsettled ones in reading order, so that a picture with hundreds of
// unsettled cells still takes a bounded time per change.
constexpr std::size_t GreedyCandidateLimit = 40;

// The least time a single fairness check gets (see CheckDeadline).
constexpr std::chrono::milliseconds CheckTimeFloor{250};

// The cells line logic leaves open on `clues`, from nothing known: how
// many (all of them on a contradiction, which clues taken from a picture
// never have), and which in `open` when given (1 = open).
int32_t CountLineOpenCells(const PuzzleClues& clues, LineSolver& solver, std::vector<uint8_t>* open) {
  std::vector<CellState> known(ToSize(clues.Width) * ToSize(clues.Height), CellState::Unknown);
  const bool consistent = RunLineLogic(clues, known, solver);
  int32_t openCount = 0;
  if (open) open->assign(known.size(), 0);
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (known[i] != CellState::Unknown && consistent) continue;
    ++openCount;
    if (open) (*open)[i] = 1;
  }
  return openCount;
}

enum class Fairness { Fair, NotFair, Undecided };

// The picture being changed, its clues kept up to date cell by cell, and the
// fairness rule.
class RepairWork {
 public:
  RepairWork(const PictureCells& picture, const RepairOptions& options)
      : Options(options), Picture(picture), Clues(CluesFromCells(picture)) {}

  const PictureCells& Cells() const { return Picture; }
  int64_t Checks() const { return CheckCount; }
  bool Expired() const { return Options.Deadline && Clock::now() >= *Options.Deadline; }

  void Flip(int32_t cell) {
    Cell& value = CheckedAt(Picture.Values, cell);
    value = Flipped(value);
    const int32_t row = cell / Picture.Width;
    const int32_t column = cell % Picture.Width;
    Clues.Rows[ToSize(row)] = RunLengths(GridRow(Picture, row));
    ColumnCells.resize(ToSize(Picture.Height));
    for (int32_t y = 0; y < Picture.Height; ++y) {
      ColumnCells[ToSize(y)] = Picture.Values[ToSize(y) * ToSize(Picture.Width) + ToSize(column)];
    }
    Clues.Columns[ToSize(column)] = RunLengths(ColumnCells);
  }

  // How many cells line logic leaves open; with `cells`, which (ascending).
  int32_t LineOpen(std::vector<int32_t>* cells) {
    const int32_t count = CountLineOpenCells(Clues, LineLogic, cells ? &Marks : nullptr);
    if (cells) {
      cells->clear();
      for (std::size_t i = 0; i < Marks.size(); ++i) {
        if (Marks[i] != 0) cells->push_back(static_cast<int32_t>(i));
      }
    }
    return count;
  }

  // Whether the picture as it is now is fair. When it is not unique and
  // `differing` is given, it receives the cells where two solutions differ.
  Fairness Judge(std::vector<int32_t>* differing = nullptr) {
    ++CheckCount;
    if (Options.Rule == FairnessRule::LineLogicAlone)
      return LineOpen(nullptr) == 0 ? Fairness::Fair : Fairness::NotFair;
    SolveOptions solveOptions;
    solveOptions.Deadline = CheckDeadline();
    const SolveResult result = SolvePuzzle(Clues, solveOptions);
    if (result.Outcome == Verdict::Unique) return Fairness::Fair;
    if (result.Outcome != Verdict::NotUnique) return Fairness::Undecided;
    if (differing) {
      differing->clear();
      const std::size_t count = std::min(result.First.size(), result.Second.size());
      for (std::size_t i = 0; i < count; ++i) {
        if (result.First[i] != result.Second[i]) differing->push_back(static_cast<int32_t>(i));
      }
    }
    return Fairness::NotFair;
  }

 private:
  // One hard puzzle (a random grid can take the solver seconds) must not
  // use up the repair's whole time: a check gets a tenth of what is left,
  // at least CheckTimeFloor, and counts as not fair when undecided by then.
  std::optional<Clock::time_point> CheckDeadline() const {
    if (!Options.Deadline) return std::nullopt;
    const Clock::time_point now = Clock::now();
    if (now >= *Options.Deadline) return Options.Deadline;
    const Clock::duration share = std::max<Clock::duration>((*Options.Deadline - now) / 10, CheckTimeFloor);
    return std::min(*Options.Deadline, now + share);
  }

  const RepairOptions& Options;
  PictureCells Picture;
  PuzzleClues Clues;
  LineSolver LineLogic;
  std::vector<Cell> ColumnCells;
  std::vector<uint8_t> Marks;
  int64_t CheckCount = 0;
};

// At most `limit` of `cells`, spread evenly over them.
std::vector<int32_t> SpreadSample(const std::vector<int32_t>& cells, std::size_t limit) {
  if (cells.size() <= limit) return cells;
  std::vector<int32_t> sample;
  for (std::size_t i = 0; i < limit; ++i) sample.push_back(cells[i * cells.size() / limit]);
  return sample;
}

bool Contains(const std::vector<int32_t>& cells, int32_t cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// The four neighbours of the unsettled cells that are settled themselves:
// where a change can still reach the unsettled area when no unsettled cell
// helps.
std::vector<int32_t> NeighbourCells(const PictureCells& grid, const std::vector<int32_t>& cells) {
  std::vector<uint8_t> mark(grid.Values.size(), 0);
  for (const int32_t cell : cells) mark[ToSize(cell)] = 2;
  std::vector<int32_t> neighbours;
  for (const int32_t cell : cells) {
    const int32_t x = cell % grid.Width, y = cell / grid.Width;
    const int32_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : steps) {
      const int32_t nx = x + step[0], ny = y + step[1];
      if (nx < 0 || ny < 0 || nx >= grid.Width || ny >= grid.Height) continue;
      const std::size_t next = ToSize(ny) * ToSize(grid.Width) + ToSize(nx);
      if (mark[next] != 0) continue;
      mark[next] = 1;
      neighbours.push_back(static_cast<int32_t>(next));
    }
  }
  std::sort(neighbours.begin(), neighbours.end());
  return neighbours;
}

// The cells pass 1 tries for the next change: where two solutions differ
// (unique rule) first, then the cells line logic leaves open, none changed
// before, at most GreedyCandidateLimit, spread evenly over each group. When
// all of them have been changed already: their settled neighbours.
std::vector<int32_t> GreedyCandidates(const PictureCells& grid, const std::vector<int32_t>& differing,
                                      const std::vector<int32_t>& open, const std::vector<int32_t>& changed) {
  const auto unchanged = [&](const std::vector<int32_t>& cells) {
    std::vector<int32_t> kept;
    for (const int32_t cell : cells) {
      if (!Contains(changed, cell)) kept.push_back(cell);
    }
    return kept;
  };
  std::vector<int32_t> pool = SpreadSample(unchanged(differing), GreedyCandidateLimit / 2);
  std::vector<int32_t> rest;
  for (const int32_t cell : unchanged(open)) {
    if (!Contains(pool, cell)) rest.push_back(cell);
  }
  rest = SpreadSample(rest, GreedyCandidateLimit - pool.size());
  pool.insert(pool.end(), rest.begin(), rest.end());
  if (pool.empty()) {
    std::vector<int32_t> unsettled = open;
    unsettled.insert(unsettled.end(), differing.begin(), differing.end());
    pool = SpreadSample(unchanged(NeighbourCells(grid, unsettled)), GreedyCandidateLimit);
  }
  return pool;
}

// How many of the unique rule's best candidates pass 1 solves in full, in
// the order of their scores, taking the first that makes the puzzle unique.
// Solving is what costs (a random 30 × 30 puzzle near uniqueness can take the
// solver a second), and the best-scored change is the unique one nearly
// always: one.
constexpr std::size_t UniqueTrials = 1;

// Pass 1: one change at a time until the picture is fair. Each candidate is
// scored by the cells line logic leaves open after it (cheap), and the best
// is kept; under the unique rule the best UniqueTrials are solved in full
// and a unique one wins, and the solve of the kept change tells the next
// round where its solutions differ. Returns false when the deadline came or
// no cell is left to try.
bool ChangeGreedily(RepairWork& work, std::vector<int32_t>& changed, RepairOutcome& failure,
                    const RepairOptions& options) {
  std::vector<int32_t> differing, open, trialDiffering, bestDiffering;
  Fairness fairness = work.Judge(&differing);
  while (fairness != Fairness::Fair) {
    if (work.Expired()) {
      failure = RepairOutcome::TimedOut;
      return false;
    }
    // Undecided in its share of time: not known to be fair, so the repair
    // goes on with the cells line logic leaves open.
    if (fairness == Fairness::Undecided || options.Rule == FairnessRule::LineLogicAlone) differing.clear();
    work.LineOpen(&open);
    const std::vector<int32_t> pool = GreedyCandidates(work.Cells(), differing, open, changed);
    if (pool.empty()) {
      failure = RepairOutcome::NotFound;
      return false;
    }
    std::vector<std::pair<int32_t, std::size_t>> scored;  // open cells after, place in pool
    for (std::size_t i = 0; i < pool.size() && !work.Expired(); ++i) {
      work.Flip(pool[i]);
      scored.emplace_back(work.LineOpen(nullptr), i);
      work.Flip(pool[i]);
    }
    if (scored.empty()) {
      failure = RepairOutcome::TimedOut;
      return false;
    }
    std::sort(scored.begin(), scored.end());
    const int32_t best = pool[scored.front().second];
    int32_t chosen = best;
    bool judged = false;  // the chosen change's verdict is known already
    if (options.Rule == FairnessRule::Unique && scored.front().first > 0) {
      // The best few, solved in full; the best one's verdict (and where its
      // solutions differ) serves the next round when none is unique.
      Fairness bestFairness = Fairness::Undecided;
      for (std::size_t i = 0; i < scored.size() && i < UniqueTrials && !judged; ++i) {
        const int32_t cell = pool[scored[i].second];
        work.Flip(cell);
        const Fairness trial = work.Judge(&trialDiffering);
        work.Flip(cell);
        if (i == 0) {
          bestFairness = trial;
          bestDiffering.swap(trialDiffering);
        }
        if (trial == Fairness::Fair) {
          chosen = cell;
          fairness = Fairness::Fair;
          judged = true;
        }
      }
      if (!judged) {
        fairness = bestFairness;
        differing.swap(bestDiffering);
        judged = true;
      }
    }
    work.Flip(chosen);
    changed.push_back(chosen);
    if (!judged) fairness = work.Judge(&differing);
  }
  return true;
}

// Pass 2: undoes every change the picture stays fair without, earliest
// first. Returns false when the deadline cut it short.
bool PruneChanges(RepairWork& work, std::vector<int32_t>& changed) {
  std::vector<int32_t> kept;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (work.Expired()) {
      kept.insert(kept.end(), changed.begin() + static_cast<std::ptrdiff_t>(i), changed.end());
      changed = kept;
      return false;
    }
    work.Flip(changed[i]);
    if (work.Judge() == Fairness::Fair) continue;
    work.Flip(changed[i]);
    kept.push_back(changed[i]);
  }
  changed = kept;
  return true;
}

// n choose k, capped at `cap`.
int64_t CountSets(int64_t n, int32_t k, int64_t cap) {
  int64_t count = 1;
  for (int32_t i = 0; i < k; ++i) {
    count = count * (n - i) / (i + 1);
    if (count > cap) return cap + 1;
  }
  return count;
}

// Tries every set of `size` cells of `pool` (size 1 or 2) on the original
// picture; on the first fair one, `found` holds it. Returns false when the
// deadline came.
bool TrySetsOfSize(RepairWork& original, const std::vector<int32_t>& pool, int32_t size, std::vector<int32_t>& found) {
  for (std::size_t i = 0; i < pool.size(); ++i) {
    original.Flip(pool[i]);
    if (size == 1) {
      if (original.Expired()) {
        original.Flip(pool[i]);
        return false;
      }
      const bool fair = original.Judge() == Fairness::Fair;
      original.Flip(pool[i]);
      if (fair) {
        found = {pool[i]};
        return true;
      }
      continue;
    }
    for (std::size_t j = i + 1; j < pool.size(); ++j) {
      if (original.Expired()) {
        original.Flip(pool[i]);
        return false;
      }
      original.Flip(pool[j]);
      const bool fair = original.Judge() == Fairness::Fair;
      original.Flip(pool[j]);
      if (fair) {
        original.Flip(pool[i]);
        found = {pool[i], pool[j]};
        return true;
      }
    }
    original.Flip(pool[i]);
  }
  return true;
}

// Pass 3: sets of one or two changes, where fewer than `changed` holds and
// the sets are few enough. The pool is every cell of a small picture, or
// the original unsettled cells and their neighbours, unsettled first.
// Returns false when the deadline cut it short.
bool SearchSmallSets(RepairWork& original, const std::vector<int32_t>& unsettled, const RepairOptions& options,
                     std::vector<int32_t>& changed) {
  std::vector<int32_t> pool = unsettled;
  const std::vector<int32_t> neighbours = NeighbourCells(original.Cells(), unsettled);
  pool.insert(pool.end(), neighbours.begin(), neighbours.end());
  if (original.Cells().Values.size() <= 64) {
    for (int32_t cell = 0; cell < static_cast<int32_t>(original.Cells().Values.size()); ++cell) {
      if (!Contains(pool, cell)) pool.push_back(cell);
    }
  }
  // A check costs about one unit per cell: large pictures get fewer checks.
  int64_t allowance = options.SmallSearchWork / static_cast<int64_t>(original.Cells().Values.size());
  for (int32_t size = 1; size <= 2 && size < static_cast<int32_t>(changed.size()); ++size) {
    const int64_t sets = CountSets(static_cast<int64_t>(pool.size()), size, allowance);
    if (sets > allowance) break;
    allowance -= sets;
    std::vector<int32_t> found;
    if (!TrySetsOfSize(original, pool, size, found)) return false;
    if (!found.empty()) {
      changed = found;
      return true;
    }
  }
  return true;
}

}  // namespace

int32_t FindLineOpenCells(const PictureCells& cells, std::vector<uint8_t>& open) {
  LineSolver solver;
  return CountLineOpenCells(CluesFromCells(cells), solver, &open);
}

RepairResult RepairCells(const PictureCells& picture, const RepairOptions& options) {
  RepairResult result;
  result.Cells = picture;
  RepairWork work(picture, options);
  if (work.Judge() == Fairness::Fair) {
    result.Outcome = RepairOutcome::AlreadyFair;
    result.FairnessChecks = work.Checks();
    return result;
  }
  // Where line logic leaves cells open on the picture as drawn: the
  // unsettled area pass 3 draws from.
  std::vector<int32_t> unsettled;
  work.LineOpen(&unsettled);

  std::vector<int32_t> changed;
  RepairOutcome failure = RepairOutcome::NotFound;
  if (!ChangeGreedily(work, changed, failure, options)) {
    result.Outcome = failure;
    result.FairnessChecks = work.Checks();
    return result;
  }
  result.GreedyChanges = static_cast<int32_t>(changed.size());
  bool complete = PruneChanges(work, changed);
  int64_t checks = work.Checks();
  if (complete && changed.size() > 1) {
    RepairWork original(picture, options);
    complete = SearchSmallSets(original, unsettled, options, changed);
    checks += original.Checks();
  }

  std::sort(changed.begin(), changed.end());
  for (const int32_t cell : changed) {
    Cell& value = CheckedAt(result.Cells.Values, cell);
    value = Flipped(value);
  }
  result.Outcome = RepairOutcome::Repaired;
  result.Changed = std::move(changed);
  result.CutShort = !complete;
  result.FairnessChecks = checks;
  return result;
}
