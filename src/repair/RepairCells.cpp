// The choice of cells the repair changes: the passes RepairCells.h
// describes, each fairness check by the solver or by its line logic
// (RepairWork).

#include "repair/RepairCells.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>

#include "core/Checked.h"
#include "core/FailRun.h"
#include "repair/RepairRegions.h"
#include "repair/RepairWork.h"
#include "solver/Clues.h"

namespace {

// Pass 1 tries at most this many cells per change, spread evenly over the
// unsettled ones in reading order, so that a picture with hundreds of
// unsettled cells still takes a bounded time per change.
constexpr std::size_t GreedyCandidateLimit = 40;

// How many times pass 1 asks again, with half the time left, about a
// change whose check ran out of its share: an undecided check is not a
// verdict, but asking again without end could use the whole time on one
// hard puzzle where more changes would make it easy.
constexpr int32_t LongChecksInGreedy = 2;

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

// The room to spare a line of `cells` would have with `cell` changed (see
// LineSlack), row and column together: a line with none left is settled by
// line logic at once, and one with little nearly so, so a change that
// takes room away is where a stuck area most likely comes loose.
std::size_t SlackAfter(const PictureCells& grid, int32_t cell, std::vector<Cell>& line) {
  const int32_t x = cell % grid.Width, y = cell / grid.Width;
  std::size_t slack = 0;
  for (const bool row : {true, false}) {
    const int32_t length = row ? grid.Width : grid.Height;
    line.resize(ToSize(length));
    for (int32_t i = 0; i < length; ++i) {
      const int32_t at = row ? y * grid.Width + i : i * grid.Width + x;
      line[ToSize(i)] = at == cell ? Flipped(grid.Values[ToSize(at)]) : grid.Values[ToSize(at)];
    }
    slack += LineSlack(RunLengths(line), line.size()).value_or(line.size());
  }
  return slack;
}

// At most `limit` of `cells`: half those whose change leaves their lines the
// least room (SlackAfter), half spread evenly over the rest.
std::vector<int32_t> TightestAndSpread(const PictureCells& grid, const std::vector<int32_t>& cells, std::size_t limit) {
  if (cells.size() <= limit) return cells;
  std::vector<std::pair<std::size_t, int32_t>> bySlack;
  std::vector<Cell> line;
  for (const int32_t cell : cells) bySlack.emplace_back(SlackAfter(grid, cell, line), cell);
  std::stable_sort(bySlack.begin(), bySlack.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int32_t> picked, rest;
  for (std::size_t i = 0; i < bySlack.size(); ++i) (i < limit / 2 ? picked : rest).push_back(bySlack[i].second);
  std::sort(rest.begin(), rest.end());
  const std::vector<int32_t> spread = SpreadSample(rest, limit - picked.size());
  picked.insert(picked.end(), spread.begin(), spread.end());
  return picked;
}

// The cells pass 1 tries for the next change: where two solutions differ
// (unique rule) first, then the cells line logic leaves open, none changed
// before nor locked, at most GreedyCandidateLimit, spread evenly over each
// group. When all of them are used up: their settled neighbours.
std::vector<int32_t> GreedyCandidates(const RepairWork& work, const std::vector<int32_t>& differing,
                                      const std::vector<int32_t>& open, const std::vector<int32_t>& changed) {
  const auto usable = [&](const std::vector<int32_t>& cells) {
    std::vector<int32_t> kept;
    for (const int32_t cell : cells) {
      if (work.Movable(cell) && !Contains(changed, cell)) kept.push_back(cell);
    }
    return kept;
  };
  // The settled neighbours of the differing cells too: where a stroke can
  // be made thicker rather than cut.
  std::vector<int32_t> near = differing;
  const std::vector<int32_t> neighbours = NeighbourCells(work.Cells(), differing);
  near.insert(near.end(), neighbours.begin(), neighbours.end());
  std::vector<int32_t> pool = SpreadSample(usable(near), GreedyCandidateLimit / 2);
  std::vector<int32_t> rest;
  for (const int32_t cell : usable(open)) {
    if (!Contains(pool, cell)) rest.push_back(cell);
  }
  const std::size_t room = GreedyCandidateLimit - pool.size();
  rest =
      work.Way() == CandidateWay::TightFirst ? TightestAndSpread(work.Cells(), rest, room) : SpreadSample(rest, room);
  pool.insert(pool.end(), rest.begin(), rest.end());
  if (pool.empty()) {
    std::vector<int32_t> unsettled = open;
    unsettled.insert(unsettled.end(), differing.begin(), differing.end());
    pool = SpreadSample(usable(NeighbourCells(work.Cells(), unsettled)), GreedyCandidateLimit);
  }
  return pool;
}

struct Scored {
  int32_t Open = 0;  // cells line logic leaves open after the change
  uint32_t Look = 0;
  int32_t Cell = 0;
};

// The changes that leave the fewest cells open first, and among changes
// that do the same work the least seen, so that a stroke is thickened
// rather than cut, a pixel near the threshold changed rather than a black
// one. (Taking a less seen change that leaves a tenth more open cost
// changes: 107 against 43 on a 50 x 50 colour picture under line logic.)
void OrderByWorkThenLook(std::vector<Scored>& scored) {
  std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
    return std::make_tuple(a.Open, a.Look) < std::make_tuple(b.Open, b.Look);
  });
}

// Pictures up to this many cells score every candidate by line logic on
// the whole picture (about 0.15 ms on 30 × 30); larger ones first by the
// quick estimate (LineOpenNear, a tenth of the time on 64 × 64), and only
// the best QuickFinalists of those on the whole picture.
constexpr std::size_t WholeScoreCells = 2500;
constexpr std::size_t QuickFinalists = 8;

// Each candidate scored by the cells line logic leaves open after it,
// ordered by OrderByWorkThenLook. Empty when the deadline came first.
std::vector<Scored> ScoreCandidates(RepairWork& work, const std::vector<int32_t>& pool,
                                    const std::vector<int32_t>& open) {
  const bool quick = work.Cells().Values.size() > WholeScoreCells && pool.size() > QuickFinalists;
  std::vector<Scored> scored;
  for (const int32_t cell : pool) {
    if (work.Expired()) return {};
    const uint32_t look = work.Look(cell);
    work.Flip(cell);
    scored.push_back({quick ? work.LineOpenNear(cell, open) : work.LineOpen(nullptr), look, cell});
    work.Flip(cell);
  }
  if (scored.empty()) return scored;
  OrderByWorkThenLook(scored);
  if (!quick) return scored;
  scored.resize(QuickFinalists);
  for (Scored& finalist : scored) {
    work.Flip(finalist.Cell);
    finalist.Open = work.LineOpen(nullptr);
    work.Flip(finalist.Cell);
  }
  OrderByWorkThenLook(scored);
  return scored;
}

// The cells pass 1 tries when no two solutions are known: the smallest
// regions of open cells with their neighbours, whole, until
// GreedyCandidateLimit (a small region is settled by a change of its own,
// which a sample spread over the whole picture mostly misses), none changed
// before nor locked.
std::vector<int32_t> RegionCandidates(const RepairWork& work, const std::vector<int32_t>& open,
                                      const std::vector<int32_t>& changed) {
  std::vector<int32_t> pool;
  for (const std::vector<int32_t>& region : OpenRegions(work.Cells(), open)) {
    std::vector<int32_t> cells = region;
    const std::vector<int32_t> neighbours = NeighbourCells(work.Cells(), region);
    cells.insert(cells.end(), neighbours.begin(), neighbours.end());
    for (const int32_t cell : cells) {
      if (pool.size() < GreedyCandidateLimit && work.Movable(cell) && !Contains(changed, cell)) pool.push_back(cell);
    }
    if (pool.size() >= GreedyCandidateLimit) break;
  }
  return pool;
}

// The scored candidates of the next change. Without two solutions to go
// by, the smallest regions first; when none of their changes leaves fewer
// cells open, the sample spread over every unsettled cell as well.
std::vector<Scored> NextChanges(RepairWork& work, const std::vector<int32_t>& differing,
                                const std::vector<int32_t>& open, const std::vector<int32_t>& changed) {
  std::vector<Scored> scored;
  if (differing.empty() && work.Way() == CandidateWay::RegionsFirst) {
    scored = ScoreCandidates(work, RegionCandidates(work, open, changed), open);
    if (!scored.empty() && scored.front().Open < static_cast<int32_t>(open.size())) return scored;
  }
  std::vector<Scored> more = ScoreCandidates(work, GreedyCandidates(work, differing, open, changed), open);
  scored.insert(scored.end(), more.begin(), more.end());
  if (!scored.empty()) OrderByWorkThenLook(scored);
  return scored;
}

// A large picture works on this many regions of open cells at once, one
// change each, and tries this many cells of each: the ambiguity of a
// drawing is local, so a change settles its own region and leaves the
// others as they were, and a round costs one whole line logic, not one per
// region.
constexpr std::size_t RegionsPerRound = 16;
constexpr std::size_t CandidatesPerRegion = 24;

// The best change of one region by the quick estimate, when it leaves
// fewer cells open than `before`.
std::optional<int32_t> BestInRegion(RepairWork& work, const std::vector<int32_t>& region,
                                    const std::vector<int32_t>& open, const std::vector<int32_t>& changed,
                                    int32_t before) {
  std::vector<int32_t> cells = region;
  const std::vector<int32_t> neighbours = NeighbourCells(work.Cells(), region);
  cells.insert(cells.end(), neighbours.begin(), neighbours.end());
  std::vector<int32_t> usable;
  for (const int32_t cell : cells) {
    if (work.Movable(cell) && !Contains(changed, cell)) usable.push_back(cell);
  }
  std::vector<Scored> scored;
  for (const int32_t cell : SpreadSample(usable, CandidatesPerRegion)) {
    const uint32_t look = work.Look(cell);
    work.Flip(cell);
    scored.push_back({work.LineOpenNear(cell, open), look, cell});
    work.Flip(cell);
  }
  if (scored.empty()) return std::nullopt;
  OrderByWorkThenLook(scored);
  if (scored.front().Open >= before) return std::nullopt;
  return scored.front().Cell;
}

// One round of a large picture's pass 1 without two solutions to go by: a
// change in each of the smallest RegionsPerRound regions, kept together
// when line logic on the whole picture then leaves fewer cells open than
// `open`. Returns the changes made (none when the round did not help).
std::vector<int32_t> ChangeRegions(RepairWork& work, const std::vector<int32_t>& open,
                                   const std::vector<int32_t>& changed) {
  const std::vector<std::vector<int32_t>> regions = OpenRegions(work.Cells(), open);
  if (regions.size() < 2) return {};
  const int32_t before = work.LineOpenNear(-1, open);
  std::vector<int32_t> made;
  for (std::size_t r = 0; r < regions.size() && r < RegionsPerRound && !work.Expired(); ++r) {
    const std::optional<int32_t> cell = BestInRegion(work, regions[r], open, changed, before);
    if (!cell) continue;
    work.Flip(*cell);
    made.push_back(*cell);
  }
  if (made.size() > 1 && work.LineOpen(nullptr) < static_cast<int32_t>(open.size())) return made;
  for (const int32_t cell : made) work.Flip(cell);
  return {};
}

// How fast pass 1 settles open cells: behind when, at the pace so far, the
// open cells would take more than half the time left (judged after a
// twentieth of the time, never without a deadline).
class Pace {
 public:
  explicit Pace(const RepairWork& work) : Work(work), Start(std::chrono::steady_clock::now()) {}

  bool Behind(int32_t open) {
    if (FirstOpen < 0) FirstOpen = open;
    const auto& deadline = Work.Options().Deadline;
    if (!deadline || !Work.PastShare(1, 20)) return false;
    const auto now = std::chrono::steady_clock::now();
    const int32_t settled = std::max(1, FirstOpen - open);
    return (now - Start) * open / settled > (*deadline - now) / 2;
  }

 private:
  const RepairWork& Work;
  std::chrono::steady_clock::time_point Start;
  int32_t FirstOpen = -1;
};

// A verdict on the picture as it is now, asked again with half the time
// left when the candidate's share ran out, while `longChecks` lasts.
Fairness JudgeNow(RepairWork& work, std::vector<int32_t>& differing, int32_t& longChecks) {
  const Fairness fairness = work.Judge(&differing);
  if (fairness != Fairness::Undecided || longChecks <= 0 || work.Expired()) return fairness;
  --longChecks;
  return work.Judge(&differing, CheckLength::Long);
}

// When the greedy pass gives up: over a cap of changes, or out of cells to
// change (locked cells in the way), which the result line tells apart.
RepairOutcome OutOfCells(const RepairOptions& options) {
  return options.MaxChanges ? RepairOutcome::OverChangeLimit : RepairOutcome::NotFound;
}

// The most changes pass 1 may pile up under MaxChanges: pruning and pass 3
// mostly take a few away again, but not many.
bool OverGreedyCap(const RepairOptions& options, std::size_t changes) {
  if (!options.MaxChanges) return false;
  const int64_t cap = *options.MaxChanges;
  return static_cast<int64_t>(changes) > cap + std::max<int64_t>(cap, 8);
}

// Pass 1: one change at a time until the picture is fair, starting from
// `fairness`, the verdict on the picture as given (with `differing`). Each
// candidate is scored by the cells line logic leaves open after it; under
// the unique rule the chosen change is solved in full, which says whether
// the puzzle is unique now, and where two of its solutions differ for the
// next round. Returns false when the deadline came or no cell is left to
// try, with the reason in `failure`.
bool ChangeGreedily(RepairWork& work, Fairness fairness, std::vector<int32_t> differing, std::vector<int32_t>& changed,
                    RepairOutcome& failure) {
  const RepairOptions& options = work.Options();
  std::vector<int32_t> open;
  int32_t longChecks = LongChecksInGreedy;
  Pace pace(work);
  bool hurry = false;
  while (fairness != Fairness::Fair) {
    failure = RepairOutcome::TimedOut;
    if (work.Expired()) return false;
    failure = RepairOutcome::OverChangeLimit;
    if (OverGreedyCap(options, changed.size())) return false;
    // Undecided in its share of time: not known to be fair, so the repair
    // goes on with the cells line logic leaves open.
    if (fairness == Fairness::Undecided || options.Rule == FairnessRule::LineLogicAlone) differing.clear();
    work.LineOpen(&open);
    // Region by region when time grows short: a round makes many changes
    // for the price of one, though not each the best one of the whole
    // picture.
    if (!hurry) hurry = pace.Behind(static_cast<int32_t>(open.size()));
    if (differing.empty() && work.Cells().Values.size() > WholeScoreCells && hurry) {
      const std::vector<int32_t> made = ChangeRegions(work, open, changed);
      changed.insert(changed.end(), made.begin(), made.end());
      if (!made.empty()) {
        fairness = JudgeNow(work, differing, longChecks);
        continue;
      }
    }
    const std::vector<Scored> scored = NextChanges(work, differing, open, changed);
    failure = work.Expired() ? RepairOutcome::TimedOut : OutOfCells(options);
    if (scored.empty()) return false;
    const int32_t chosen = scored.front().Cell;
    work.Flip(chosen);
    changed.push_back(chosen);
    fairness = scored.front().Open == 0 ? Fairness::Fair : JudgeNow(work, differing, longChecks);
  }
  return true;
}

// Pass 2: undoes every change the picture stays fair without, the most
// seen first. A check that runs out of its share keeps the change for now
// and is asked again, with half the time left, once the others are done:
// an undecided check is no verdict. Returns false when the deadline cut it
// short, or when `giveUpAt` changes are kept (another way's changes are
// as few already: this way cannot win).
bool PruneChanges(RepairWork& work, std::vector<int32_t>& changed, std::size_t giveUpAt) {
  // Each change by how much it shows, judged on the picture without it.
  std::vector<std::pair<uint32_t, int32_t>> byLook;
  for (const int32_t cell : changed) {
    work.Flip(cell);
    byLook.emplace_back(work.Look(cell), cell);
    work.Flip(cell);
  }
  std::stable_sort(byLook.begin(), byLook.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<int32_t> kept, undecided;
  bool complete = true;
  for (const auto& [look, cell] : byLook) {
    if (work.Expired() || kept.size() >= giveUpAt) complete = false;
    if (!complete) {
      kept.push_back(cell);
      continue;
    }
    work.Flip(cell);
    const Fairness fairness = work.Judge();
    if (fairness == Fairness::Fair) continue;
    work.Flip(cell);
    (fairness == Fairness::Undecided ? undecided : kept).push_back(cell);
  }
  for (const int32_t cell : undecided) {
    if (!complete || work.Expired()) {
      complete = false;
      kept.push_back(cell);
      continue;
    }
    work.Flip(cell);
    if (work.Judge(nullptr, CheckLength::Long) == Fairness::Fair) continue;
    work.Flip(cell);
    kept.push_back(cell);
  }
  changed = kept;
  return complete;
}

// The cells within two steps of `cell` (a 5 × 5 square), not `cell`.
std::vector<int32_t> CellsAround(const PictureCells& grid, int32_t cell) {
  std::vector<int32_t> around;
  const int32_t x = cell % grid.Width, y = cell / grid.Width;
  for (int32_t ny = std::max(0, y - 2); ny <= std::min(grid.Height - 1, y + 2); ++ny) {
    for (int32_t nx = std::max(0, x - 2); nx <= std::min(grid.Width - 1, x + 2); ++nx) {
      if (nx != x || ny != y) around.push_back(ny * grid.Width + nx);
    }
  }
  return around;
}

// Tries to put the change of `cell` on a cell nearby whose change shows
// less (a stroke thickened where it was cut, a pixel nearer the threshold):
// the same number of changes, checked fair. True when it moved.
bool MoveChange(RepairWork& work, std::vector<int32_t>& changed, std::size_t index, int32_t& slowChecksLeft) {
  const int32_t cell = changed[index];
  work.Flip(cell);
  const uint32_t look = work.Look(cell);
  std::vector<std::pair<uint32_t, int32_t>> better;
  for (const int32_t other : CellsAround(work.Cells(), cell)) {
    const uint32_t otherLook = work.Look(other);
    if (otherLook < look && work.Movable(other) && !Contains(changed, other)) better.emplace_back(otherLook, other);
  }
  std::stable_sort(better.begin(), better.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [otherLook, other] : better) {
    if (work.Expired() || slowChecksLeft <= 0) break;
    work.Flip(other);
    // A quick check: a move is only a nicety, and one whose verdict takes
    // long (a second solution far from the picture, say) is not made.
    const Fairness fairness = work.Judge(nullptr, CheckLength::Quick);
    if (fairness == Fairness::Fair) {
      changed[index] = other;
      return true;
    }
    if (fairness == Fairness::Undecided) --slowChecksLeft;
    work.Flip(other);
  }
  work.Flip(cell);
  return false;
}

// How many quick checks of moves may run out of their time before pass 2b
// stops: on a picture whose moved versions take long to prove unique (a
// 30 x 30 drawing of thin lines, each undecided check 50 ms), trying every
// move took a second and made none.
constexpr int32_t SlowMoveChecks = 4;

// Pass 2b: every change that shows more than a cell near it would is moved
// there when the picture stays fair, in the first half of the time left
// (the rest is pass 3's: fewer changes come before changes less seen), and
// until SlowMoveChecks checks were cut short.
void MoveChangesOutOfSight(RepairWork& work, std::vector<int32_t>& changed) {
  const auto start = std::chrono::steady_clock::now();
  const auto& deadline = work.Options().Deadline;
  const auto halfway = deadline ? std::optional(start + (*deadline - start) / 2) : std::nullopt;
  int32_t slowChecksLeft = SlowMoveChecks;
  for (std::size_t i = 0; i < changed.size() && slowChecksLeft > 0; ++i) {
    if (halfway && std::chrono::steady_clock::now() >= *halfway) return;
    MoveChange(work, changed, i, slowChecksLeft);
  }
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

// Whether the picture with `cell` changed is fair (by a check that says so
// within its share).
bool FairWith(RepairWork& original, int32_t cell) {
  original.Flip(cell);
  const bool fair = original.Judge() == Fairness::Fair;
  original.Flip(cell);
  return fair;
}

// Every single change of `pool` on the original picture: the least seen
// fair one in `found`. Returns false when the deadline came.
bool TrySingleChanges(RepairWork& original, const std::vector<int32_t>& pool, std::vector<int32_t>& found) {
  std::optional<std::pair<uint32_t, int32_t>> best;
  for (const int32_t cell : pool) {
    if (original.Expired()) return false;
    if (!FairWith(original, cell)) continue;
    const std::pair<uint32_t, int32_t> look{original.Look(cell), cell};
    if (!best || look.first < best->first) best = look;
  }
  if (best) found = {best->second};
  return true;
}

// Every pair of cells of `pool` (ordered least seen first) on the original
// picture; on the first fair one, `found` holds it. Returns false when the
// deadline came.
bool TryPairs(RepairWork& original, const std::vector<int32_t>& pool, std::vector<int32_t>& found) {
  for (std::size_t i = 0; i < pool.size(); ++i) {
    original.Flip(pool[i]);
    for (std::size_t j = i + 1; j < pool.size(); ++j) {
      if (original.Expired()) {
        original.Flip(pool[i]);
        return false;
      }
      if (FairWith(original, pool[j])) {
        original.Flip(pool[i]);
        found = {pool[i], pool[j]};
        return true;
      }
    }
    original.Flip(pool[i]);
  }
  return true;
}

// Pass 3's cells: the original unsettled cells and their neighbours (every
// cell of a small picture), none locked, the least seen first.
std::vector<int32_t> SmallSetPool(RepairWork& original, const std::vector<int32_t>& unsettled) {
  std::vector<int32_t> cells = unsettled;
  const std::vector<int32_t> neighbours = NeighbourCells(original.Cells(), unsettled);
  cells.insert(cells.end(), neighbours.begin(), neighbours.end());
  if (original.Cells().Values.size() <= 64) {
    for (int32_t cell = 0; cell < static_cast<int32_t>(original.Cells().Values.size()); ++cell) {
      if (!Contains(cells, cell)) cells.push_back(cell);
    }
  }
  std::vector<std::pair<uint32_t, int32_t>> byLook;
  for (const int32_t cell : cells) {
    if (original.Movable(cell)) byLook.emplace_back(original.Look(cell), cell);
  }
  std::stable_sort(byLook.begin(), byLook.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int32_t> pool;
  for (const auto& entry : byLook) pool.push_back(entry.second);
  return pool;
}

// Pass 3: sets of one or two changes, where fewer than `changed` holds and
// the sets are few enough. Returns false when the deadline cut it short.
bool SearchSmallSets(RepairWork& original, const std::vector<int32_t>& unsettled, std::vector<int32_t>& changed) {
  const std::vector<int32_t> pool = SmallSetPool(original, unsettled);
  // A check costs about one unit per cell: large pictures get fewer checks.
  int64_t allowance = original.Options().SmallSearchWork /
                      static_cast<int64_t>(std::max<std::size_t>(1, original.Cells().Values.size()));
  for (int32_t size = 1; size <= 2 && size < static_cast<int32_t>(changed.size()); ++size) {
    const int64_t sets = CountSets(static_cast<int64_t>(pool.size()), size, allowance);
    if (sets > allowance) break;
    allowance -= sets;
    std::vector<int32_t> found;
    if (!(size == 1 ? TrySingleChanges(original, pool, found) : TryPairs(original, pool, found))) return false;
    if (!found.empty()) {
      changed = found;
      return true;
    }
  }
  return true;
}

// The verdict on the picture as given. A check that runs out of its share
// is asked again with half the time left: a fair picture must not be
// changed because its check was slow (a huge picture that is unique, say).
Fairness FirstVerdict(RepairWork& work, std::vector<int32_t>& differing) {
  const Fairness fairness = work.Judge(&differing);
  if (fairness != Fairness::Undecided || work.Expired()) return fairness;
  return work.Judge(&differing, CheckLength::Long);
}

RepairResult Finish(const PictureCells& picture, RepairOutcome outcome, int64_t checks) {
  RepairResult result;
  result.Outcome = outcome;
  result.Cells = picture;
  result.FairnessChecks = checks;
  return result;
}

// Passes 1 and 2 by one way of choosing candidates: the changes, whether
// pass 2 ran to its end, and the greedy pass's count.
struct Attempt {
  std::vector<int32_t> Changed;
  bool Complete = false;
  int32_t GreedyChanges = 0;
  int64_t Checks = 0;
};

// Passes 1 and 2; pass 2 gives up once `giveUpAt` changes are kept.
bool RunAttempt(RepairWork& work, Fairness first, const std::vector<int32_t>& differing, Attempt& attempt,
                RepairOutcome& failure, std::size_t giveUpAt = SIZE_MAX) {
  const bool made = ChangeGreedily(work, first, differing, attempt.Changed, failure);
  attempt.GreedyChanges = static_cast<int32_t>(attempt.Changed.size());
  attempt.Complete = made && PruneChanges(work, attempt.Changed, giveUpAt);
  attempt.Checks = work.Checks();
  return made;
}

// The other ways of choosing candidates, each tried while the attempts so
// far took at most a quarter of the time: none is best on every picture
// (on the repair corpus' 50 x 50 drawings under line logic each won on
// some), and the fewest changes win. Each shares `memo` with the first
// attempt, and gives up once it cannot beat the best so far.
void TryOtherWays(const PictureCells& picture, const RepairOptions& options, Fairness first,
                  const std::vector<int32_t>& differing, const RepairWork& timer, VerdictMemo& memo, Attempt& best,
                  int64_t& checks) {
  const int64_t firstChecks = best.Checks;
  for (const CandidateWay way : {CandidateWay::TightFirst, CandidateWay::SpreadOnly}) {
    if (timer.PastShare(1, 4)) return;
    // Twice the first attempt's checks and half the time left at most: a
    // quick repair stays quick, and pass 3 keeps some time. (Twice the
    // first attempt's time instead made the outcome hang on the machine's
    // load: on a 30 x 30 drawing of thin lines the way that won needed 1.6
    // times as long.)
    RepairOptions share = options;
    if (options.Deadline) {
      const auto now = std::chrono::steady_clock::now();
      share.Deadline = now + (*options.Deadline - std::min(now, *options.Deadline)) / 2;
    }
    RepairWork work(picture, share, &memo);
    work.LimitChecks(2 * firstChecks);
    work.SetWay(way);
    Attempt other;
    RepairOutcome failure = RepairOutcome::NotFound;
    const bool made = RunAttempt(work, first, differing, other, failure, best.Changed.size());
    checks += other.Checks;
    if (made && other.Complete && other.Changed.size() < best.Changed.size()) best = std::move(other);
  }
}

// Pass 2b on the changes the ways agreed on as the fewest: a move keeps
// their count, which is all the ways are compared by, so only the
// winner's changes are moved. Returns the checks it took.
int64_t MoveWinnerOutOfSight(const PictureCells& picture, const RepairOptions& options, VerdictMemo& memo,
                             std::vector<int32_t>& changed) {
  RepairWork work(picture, options, &memo);
  for (const int32_t cell : changed) work.Flip(cell);
  MoveChangesOutOfSight(work, changed);
  return work.Checks();
}

}  // namespace

int32_t FindLineOpenCells(const PictureCells& cells, std::vector<uint8_t>& open) {
  LineSolver solver;
  return CountLineOpenCells(CluesFromCells(cells), solver, &open);
}

namespace {

// The repair under one rule: passes 1 to 3 as RepairCells.h describes.
RepairResult RepairUnderRule(const PictureCells& picture, const RepairOptions& options) {
  VerdictMemo memo;
  RepairWork work(picture, options, &memo);
  std::vector<int32_t> differing;
  const Fairness first = FirstVerdict(work, differing);
  if (first == Fairness::Fair) return Finish(picture, RepairOutcome::AlreadyFair, work.Checks());
  // Where line logic leaves cells open on the picture as drawn: the
  // unsettled area pass 3 draws from.
  std::vector<int32_t> unsettled;
  work.LineOpen(&unsettled);

  Attempt attempt;
  RepairOutcome failure = RepairOutcome::NotFound;
  if (!RunAttempt(work, first, differing, attempt, failure)) return Finish(picture, failure, work.Checks());
  int64_t checks = attempt.Checks;
  if (attempt.Complete && attempt.Changed.size() > 1) {
    TryOtherWays(picture, options, first, differing, work, memo, attempt, checks);
  }
  std::vector<int32_t> changed = std::move(attempt.Changed);
  bool complete = attempt.Complete;
  if (complete) checks += MoveWinnerOutOfSight(picture, options, memo, changed);
  if (complete && changed.size() > 1) {
    RepairWork original(picture, options, &memo);
    complete = SearchSmallSets(original, unsettled, changed);
    checks += original.Checks();
  }
  if (options.MaxChanges && static_cast<int64_t>(changed.size()) > *options.MaxChanges) {
    return Finish(picture, RepairOutcome::OverChangeLimit, checks);
  }

  RepairResult result = Finish(picture, RepairOutcome::Repaired, checks);
  std::sort(changed.begin(), changed.end());
  for (const int32_t cell : changed) {
    Cell& value = CheckedAt(result.Cells.Values, cell);
    value = Flipped(value);
  }
  result.Changed = std::move(changed);
  result.CutShort = !complete;
  result.GreedyChanges = attempt.GreedyChanges;
  return result;
}

// A failure on the insurance's thread (memory exhausted, a failed check)
// ends only the insurance: the thread's failure handler throws this.
struct InsuranceFailed {};

[[noreturn]] void ThrowInsuranceFailed(const std::u16string&) { throw InsuranceFailed{}; }

// The repair under the line-logic rule that insures the unique one
// (RepairOptions::LineInsurance), on a thread of its own from construction
// on; Stop ends it early (it sees the flag between checks) and waits.
class LineInsurance {
 public:
  LineInsurance(const PictureCells& picture, const RepairOptions& options) : Options(options) {
    Options.Rule = FairnessRule::LineLogicAlone;
    Options.Stop = &StopFlag;
    try {
      Thread = std::thread([this, &picture] { Run(picture); });
    } catch (const std::system_error&) {
      // No thread (the WebAssembly build): no insurance.
    }
  }
  LineInsurance(const LineInsurance&) = delete;
  LineInsurance& operator=(const LineInsurance&) = delete;
  ~LineInsurance() { Stop(); }

  bool Started() const { return Thread.joinable(); }
  void Stop() {
    StopFlag.store(true);
    if (Thread.joinable()) Thread.join();
  }
  // Waits for the insurance's own end (its deadline at the latest).
  RepairResult Take() {
    if (Thread.joinable()) Thread.join();
    return std::move(Result);
  }

 private:
  void Run(const PictureCells& picture) {
    SetFailHandler(ThrowInsuranceFailed);
    try {
      Result = RepairUnderRule(picture, Options);
    } catch (...) {
      // InsuranceFailed, memory exhausted, or anything else: no insurance.
      Result = RepairResult{};
    }
  }

  RepairOptions Options;
  std::atomic<bool> StopFlag{false};
  RepairResult Result;
  std::thread Thread;
};

}  // namespace

RepairResult RepairCells(const PictureCells& picture, const RepairOptions& options) {
  // A caller that stops the repair itself keeps it to one thread: the
  // insurance answers to its own flag.
  if (!options.LineInsurance || options.Rule != FairnessRule::Unique || options.Stop != nullptr) {
    return RepairUnderRule(picture, options);
  }
  LineInsurance insurance(picture, options);
  RepairResult unique = RepairUnderRule(picture, options);
  const bool answered = unique.Outcome == RepairOutcome::Repaired || unique.Outcome == RepairOutcome::AlreadyFair;
  if (answered || !insurance.Started()) return unique;
  RepairResult line = insurance.Take();
  if (line.Outcome != RepairOutcome::Repaired) return unique;
  line.FairnessChecks += unique.FairnessChecks;
  return line;
}
