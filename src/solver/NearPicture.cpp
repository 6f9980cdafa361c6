// A second solution near a known one (SolveOptions::KnownSolution, the
// picture the clues came from). In a drawing another solution, where there
// is one, mostly differs from the picture in a few neighbouring cells (a
// stroke that may shift by a cell, a small loop that may turn over): the
// search for it with every other open cell held to the picture is small,
// where the search of the whole grid walks every open cell at once. So the
// cells line logic leaves open are tried in small regions (connected
// through their 8 neighbours), then in windows of growing size, then in
// groups of regions that share a row or a column. A solution found is a
// whole grid, checked against every clue; a region or window without one
// proves nothing (another solution may need changes elsewhere too), so
// only the whole search says unique.

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "solver/SearchState.h"

namespace puzzle_search {

namespace {

using Region = std::vector<int32_t>;

// The work one try of a cell's other value may take inside a region or a
// window. A local alternative shows under line logic and a few guesses; a
// try that needs more is left to the whole search. Measured on the
// pictures of docs/benchmarks.md ("Pictures people draw"): 2^18 spent up
// to 0.9 s on random 30 x 30 pictures that the whole search settles in
// 0.05 s, 2^14 found the 400 x 400 drawing's alternative later (0.95 s
// against 0.6 s); 2^16 lies between.
constexpr std::size_t NearTryBudget = std::size_t{1} << 16;

// The work all regions and windows together may take, and the share of
// the time left to the deadline: a picture that is unique pays this much
// at most before the whole search begins. On long sparse lines a work unit
// is cheap: 2^27 units went by in 0.05 s on the 400 x 400 drawing, whose
// alternative the windows of 48 cells found after 2^29.
constexpr std::size_t NearWorkBudget = std::size_t{1} << 31;
constexpr int NearTimeShareDivisor = 4;

// Regions larger than this are searched in windows only: on the 400 x 400
// drawing, whose 8 regions hold 108000 open cells (the largest 33654),
// 268 of the first 348 tries of a whole region ran out of budget, and on
// random 30 x 30 pictures one region of some hundred cells took up to
// 0.9 s where the windows take milliseconds.
constexpr std::size_t LargestWholeRegion = 64;

// The sides of the windows, in cells, smallest first; windows overlap by
// half a side, so that every change that spans at most half a side lies
// inside one of them.
constexpr std::array<int32_t, 4> WindowSides{12, 24, 48, 96};

bool Within(int32_t x, int32_t y, int32_t width, int32_t height) { return x >= 0 && y >= 0 && x < width && y < height; }

// The open cells reached from `start` through their 8 neighbours, each
// labelled `id`.
Region GrowRegion(std::span<const CellState> cells, int32_t width, int32_t height, int32_t start, int32_t id,
                  std::vector<int32_t>& label) {
  Region region;
  std::vector<int32_t> stack{start};
  label[ToSize(start)] = id;
  while (!stack.empty()) {
    const int32_t cell = stack.back();
    stack.pop_back();
    region.push_back(cell);
    const int32_t x = cell % width;
    const int32_t y = cell / width;
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (!Within(x + dx, y + dy, width, height)) continue;
        const int32_t next = (y + dy) * width + x + dx;
        if (cells[ToSize(next)] != CellState::Unknown || label[ToSize(next)] >= 0) continue;
        label[ToSize(next)] = id;
        stack.push_back(next);
      }
    }
  }
  std::sort(region.begin(), region.end());
  return region;
}

void SortBySize(std::vector<Region>& regions) {
  std::stable_sort(regions.begin(), regions.end(),
                   [](const Region& a, const Region& b) { return a.size() < b.size(); });
}

// The open cells in regions connected through their 8 neighbours, the
// smallest first.
std::vector<Region> OpenRegions(std::span<const CellState> cells, int32_t width, int32_t height) {
  std::vector<int32_t> label(cells.size(), -1);
  std::vector<Region> regions;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i] != CellState::Unknown || label[i] >= 0) continue;
    const auto id = static_cast<int32_t>(regions.size());
    regions.push_back(GrowRegion(cells, width, height, static_cast<int32_t>(i), id, label));
  }
  SortBySize(regions);
  return regions;
}

int32_t RootOf(std::vector<int32_t>& parent, int32_t i) {
  while (parent[ToSize(i)] != i) {
    parent[ToSize(i)] = parent[ToSize(parent[ToSize(i)])];
    i = parent[ToSize(i)];
  }
  return i;
}

// The regions that share a row or a column, joined (and the regions they
// share lines with, in turn): the alternative of a drawing may change
// several regions at once, each keeping the other's lines' runs. Only the
// groups of two regions or more, the smallest first.
std::vector<Region> RegionsJoinedByLines(const std::vector<Region>& regions, int32_t width, int32_t height) {
  std::vector<int32_t> parent(regions.size());
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<int32_t> lineOwner(ToSize(width + height), -1);
  for (std::size_t r = 0; r < regions.size(); ++r) {
    for (const int32_t cell : regions[r]) {
      for (const int32_t line : {cell / width, height + cell % width}) {
        int32_t& owner = lineOwner[ToSize(line)];
        if (owner < 0) owner = static_cast<int32_t>(r);
        parent[ToSize(RootOf(parent, static_cast<int32_t>(r)))] = RootOf(parent, owner);
      }
    }
  }
  std::vector<Region> groups(regions.size());
  std::vector<int32_t> members(regions.size(), 0);
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const std::size_t root = ToSize(RootOf(parent, static_cast<int32_t>(r)));
    groups[root].insert(groups[root].end(), regions[r].begin(), regions[r].end());
    ++members[root];
  }
  std::vector<Region> joined;
  for (std::size_t r = 0; r < groups.size(); ++r) {
    if (members[r] > 1) joined.push_back(std::move(groups[r]));
  }
  SortBySize(joined);
  return joined;
}

}  // namespace

// The known solution becomes the first one, when it is a solution.
bool Search::TakeKnownSolution() {
  const std::span<const ::Cell> known = Options.KnownSolution;
  if (known.size() != Cells.size() || !SatisfiesClues(Clues, known)) return false;
  First.assign(known.begin(), known.end());
  return true;
}

bool Search::IsOtherSolution(const std::vector<::Cell>& solution) const {
  return solution.size() == First.size() && solution != First && SatisfiesClues(Clues, solution);
}

// Looks for a solution other than First near it (LookNearFirst), within
// NearWorkBudget and a share of the time left. True when one is found (in
// Found). The cells are left as they were, and so are the deadline and,
// when nothing is found, the counts the verdict line reports (they
// measure the puzzle's own search).
bool Search::FindSolutionNearFirst() {
  const int64_t nodes = Nodes;
  const int64_t probes = Probes;
  const int32_t maxDepth = MaxDepth;
  const std::size_t handoverWork = HandoverWork;
  HandoverWork = NoBudget;
  CurrentGoal = Goal::OtherSolution;
  if (Options.Deadline) Deadline = Clock::now() + (*Options.Deadline - Clock::now()) / NearTimeShareDivisor;
  const bool found = LookNearFirst(Work > NoBudget - NearWorkBudget ? NoBudget : Work + NearWorkBudget);
  // The share of the time ended only this job; the deadline itself is
  // seen at the next look at the clock.
  if (InterruptedBy == Interruption::Deadline) InterruptedBy = Interruption::None;
  Deadline = Options.Deadline;
  NextClockCheck = Work;
  HandoverWork = handoverWork;
  CurrentGoal = Goal::KeepGoing;
  if (!found) std::tie(Nodes, Probes, MaxDepth) = std::tie(nodes, probes, maxDepth);
  return found;
}

// A solution other than First that changes one small region of the open
// cells only, then one window of them, the smallest windows first, then
// one group of regions sharing lines; until `workEnd`.
bool Search::LookNearFirst(std::size_t workEnd) {
  InRegion.assign(Cells.size(), 0);
  const std::vector<Region> regions = OpenRegions(Cells, Width, Height);
  std::vector<int32_t> openCells;
  std::vector<Region> smallRegions;
  for (const Region& region : regions) {
    openCells.insert(openCells.end(), region.begin(), region.end());
    if (region.size() <= LargestWholeRegion) smallRegions.push_back(region);
  }
  bool found = TryRegions(smallRegions, openCells, workEnd);
  for (const int32_t side : WindowSides) {
    if (found || Work >= workEnd || Interrupted()) break;
    found = TryWindows(openCells, side, workEnd);
  }
  if (found || regions.size() < 2) return found;
  return TryRegions(RegionsJoinedByLines(regions, Width, Height), openCells, workEnd);
}

bool Search::TryRegions(const std::vector<Region>& regions, std::span<const int32_t> openCells, std::size_t workEnd) {
  for (const Region& region : regions) {
    if (Work >= workEnd || Interrupted()) return false;
    if (TryRegion(region, openCells, workEnd)) return true;
  }
  return false;
}

// Every open cell outside `region` set as in First. The lines without a
// cell of the region then hold First's values only, which satisfy them:
// only the region's lines need line logic.
void Search::HoldOutside(std::span<const int32_t> region, std::span<const int32_t> openCells) {
  for (const int32_t cell : region) InRegion[ToSize(cell)] = 1;
  for (const int32_t cell : openCells) {
    if (InRegion[ToSize(cell)] == 0 && Cell(cell) == CellState::Unknown) Assign(cell, StateOfBit(First[ToSize(cell)]));
  }
  for (const int32_t cell : region) InRegion[ToSize(cell)] = 0;
  Dirty.Clear();
  for (const int32_t cell : region) {
    Dirty.Push(RowLine(cell));
    Dirty.Push(ColumnLine(cell));
  }
}

// A solution that differs from First inside `region` and nowhere else:
// each cell of the region in turn gets its other value and a small search
// looks for a solution so; a cell whose other value has none keeps First's
// value for the cells after it. True when one is found (in Found, checked
// against every clue); the state is left as it was.
bool Search::TryRegion(std::span<const int32_t> region, std::span<const int32_t> openCells, std::size_t workEnd) {
  const std::size_t mark = Trail.size();
  HoldOutside(region, openCells);
  const bool found = SearchOpenedCells(region, workEnd);
  Dirty.Clear();
  UndoTo(mark);
  Done = false;
  return found;
}

// A solution that differs from First among the `opened` cells and nowhere
// else, every other cell set: each opened cell in turn gets its other
// value and a small search looks for a solution so; a cell whose other
// value has none keeps First's value for the cells after it. True when
// one is found (in Found, checked against every clue). The caller undoes.
bool Search::SearchOpenedCells(std::span<const int32_t> opened, std::size_t workEnd) {
  if (!Propagate()) return false;
  for (const int32_t cell : opened) {
    if (Work >= workEnd) return false;
    if (Cell(cell) != CellState::Unknown) continue;
    const TryOutcome outcome = TryOtherValue(cell, NearTryBudget);
    if (outcome == TryOutcome::Found && IsOtherSolution(Found)) return true;
    if (outcome == TryOutcome::Deadline) return false;
    if (outcome != TryOutcome::Impossible) continue;
    Assign(cell, StateOfBit(First[ToSize(cell)]));
    if (!Propagate()) return false;
  }
  return false;
}

// Windows of `side` × `side` cells, overlapping by half a side: every open
// cell is held to First, and each window's open cells are opened in turn
// and searched (a region too large to search whole mostly hides a change
// of a few cells). True when a solution other than First is found.
bool Search::TryWindows(std::span<const int32_t> openCells, int32_t side, std::size_t workEnd) {
  const int32_t half = side / 2;
  const int32_t tilesAcross = (Width + half - 1) / half;
  // The open cells by tile of half a side, and the windows (by their top
  // left tile) that hold any.
  std::map<int32_t, Region> tiles;
  std::set<int32_t> windows;
  for (const int32_t cell : openCells) {
    const int32_t tx = cell % Width / half;
    const int32_t ty = cell / Width / half;
    tiles[ty * tilesAcross + tx].push_back(cell);
    for (const int32_t wy : {ty - 1, ty}) {
      for (const int32_t wx : {tx - 1, tx}) {
        if (wx >= 0 && wy >= 0) windows.insert(wy * tilesAcross + wx);
      }
    }
  }
  const std::size_t mark = Trail.size();
  for (const int32_t cell : openCells) Assign(cell, StateOfBit(First[ToSize(cell)]));
  Dirty.Clear();
  const std::size_t heldMark = Trail.size();
  bool found = false;
  Region window;
  for (const int32_t corner : windows) {
    if (Work >= workEnd || Interrupted()) break;
    window.clear();
    const int32_t wx = corner % tilesAcross;
    const int32_t wy = corner / tilesAcross;
    for (const int32_t tx : {wx, wx + 1}) {
      if (tx == tilesAcross) continue;
      for (const int32_t ty : {wy, wy + 1}) {
        const auto cells = tiles.find(ty * tilesAcross + tx);
        if (cells != tiles.end()) window.insert(window.end(), cells->second.begin(), cells->second.end());
      }
    }
    found = !window.empty() && TryWindow(window, heldMark, workEnd);
    if (found) break;
  }
  UndoTo(mark);
  return found;
}

// One window: its cells opened, searched, and set back to First.
bool Search::TryWindow(std::span<const int32_t> window, std::size_t heldMark, std::size_t workEnd) {
  for (const int32_t cell : window) OpenForAWhile(cell);
  const bool found = SearchOpenedCells(window, workEnd);
  Dirty.Clear();
  UndoTo(heldMark);
  for (const int32_t cell : window) SetBack(cell, StateOfBit(First[ToSize(cell)]));
  Done = false;
  return found;
}

// The verdict from a solution found near First: the open cells are listed
// for the cells that go either way as after the whole search.
Verdict Search::ReportNearSolution() {
  FoundNearKnown = true;
  // Before probing at the root no cell has its counts.
  RootFilledCount.resize(Cells.size(), 0);
  RootEmptyCount.resize(Cells.size(), 0);
  CurrentGoal = Goal::OtherSolution;
  ListOpenCells();
  NoteSolution(Found);
  return Verdict::NotUnique;
}

}  // namespace puzzle_search
