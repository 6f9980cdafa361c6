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
#include <numeric>
#include <optional>
#include <tuple>
#include <utility>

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

// The work all regions and windows together may take, for each
// NearWorkCells cells of the picture (and no less than for that many),
// and the share of the time left to the deadline: a picture that is
// unique pays this much at most before the whole search begins. On long
// sparse lines a work unit is cheap (a line's work counts all its length,
// a window's line solves only the part near the window): 2^27 units went
// by in 0.05 s on the 400 x 400 drawing, whose alternative the windows of
// 48 cells found after 2^29; the windows of 12 cells on a 1000 x 1000
// drawing took 2^31 units in 0.23 s.
constexpr std::size_t NearWorkBudget = std::size_t{1} << 31;
constexpr std::size_t NearWorkCells = std::size_t{1} << 16;
constexpr int NearTimeShareDivisor = 4;

std::size_t NearWorkFor(std::size_t cellCount) {
  const std::size_t shares = std::max<std::size_t>(1, cellCount / NearWorkCells);
  return shares > NoBudget / NearWorkBudget ? NoBudget : shares * NearWorkBudget;
}

// Regions larger than this are searched in windows only: on the 400 x 400
// drawing, whose 8 regions hold 108000 open cells (the largest 33654),
// 268 of the first 348 tries of a whole region ran out of budget, and on
// random 30 x 30 pictures one region of some hundred cells took up to
// 0.9 s where the windows take milliseconds.
constexpr std::size_t LargestWholeRegion = 64;

// The windows' sizes, across and down in cells, the cheapest first;
// windows overlap by half their size each way, so that every change that
// spans at most half of it lies inside one of them. The narrow ones catch
// two strokes side by side along a line, which may trade cells along all
// their length (on the 400 x 400 drawing the alternative spans 6 columns
// and 46 rows: found there after 0.004 s, where the 48-cell windows took
// 0.01 s after the 24-cell ones).
constexpr std::array<std::pair<int32_t, int32_t>, 6> WindowSizes{
    {{12, 12}, {24, 24}, {8, 128}, {128, 8}, {48, 48}, {96, 96}}};

bool Within(int32_t x, int32_t y, int32_t width, int32_t height) { return x >= 0 && y >= 0 && x < width && y < height; }

// Labels the open cells reached from `start` through their 8 neighbours
// `id`; returns how many there are, or nothing when `search` passed its
// deadline on the way (a photo's open cells can make one region of
// millions).
std::optional<std::size_t> LabelRegion(Search& search, int32_t start, int32_t id, std::vector<int32_t>& label,
                                       std::vector<int32_t>& stack) {
  const std::span<const CellState> cells = search.Cells;
  const int32_t width = search.Width;
  const int32_t height = search.Height;
  std::size_t size = 0;
  stack.assign(1, start);
  label[ToSize(start)] = id;
  while (!stack.empty()) {
    const int32_t cell = stack.back();
    stack.pop_back();
    if (++size % ToSize(CellsBetweenClockLooks) == 0 && search.DeadlinePassed()) return std::nullopt;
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
  return size;
}

void SortBySize(std::vector<Region>& regions) {
  std::stable_sort(regions.begin(), regions.end(),
                   [](const Region& a, const Region& b) { return a.size() < b.size(); });
}

// The open cells in regions connected through their 8 neighbours, each in
// reading order, the smallest first; a region's number is the order of its
// first cell. Empty when `search` passed its deadline on the way (two
// passes over the grid: labelling, then each cell into its region in
// reading order, which needs no sort).
std::vector<Region> OpenRegions(Search& search) {
  const std::span<const CellState> cells = search.Cells;
  std::vector<int32_t> label(cells.size(), -1);
  std::vector<std::size_t> sizes;
  std::vector<int32_t> stack;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i % ToSize(CellsBetweenClockLooks) == 0 && search.DeadlinePassed()) return {};
    if (cells[i] != CellState::Unknown || label[i] >= 0) continue;
    const auto id = static_cast<int32_t>(sizes.size());
    const std::optional<std::size_t> size = LabelRegion(search, static_cast<int32_t>(i), id, label, stack);
    if (!size) return {};
    sizes.push_back(*size);
  }
  std::vector<Region> regions(sizes.size());
  for (std::size_t r = 0; r < regions.size(); ++r) regions[r].reserve(sizes[r]);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (label[i] >= 0) regions[ToSize(label[i])].push_back(static_cast<int32_t>(i));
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
// NearWorkBudget (or SolveOptions::NearWork when less) and a share of the
// time left. True when one is found (in Found). The cells are left as they
// were, and so are the deadline and, when nothing is found, the counts the
// verdict line reports (they measure the puzzle's own search).
bool Search::FindSolutionNearFirst() {
  const int64_t nodes = Nodes;
  const int64_t probes = Probes;
  const int32_t maxDepth = MaxDepth;
  const std::size_t handoverWork = HandoverWork;
  HandoverWork = NoBudget;
  CurrentGoal = Goal::OtherSolution;
  if (Options.Deadline) Deadline = Clock::now() + (*Options.Deadline - Clock::now()) / NearTimeShareDivisor;
  const std::size_t budget = std::min(NearWorkFor(Cells.size()), Options.NearWork.value_or(NoBudget));
  const bool found = LookNearFirst(Work > NoBudget - budget ? NoBudget : Work + budget);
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
// one group of regions sharing lines; until `workEnd`. Every open cell is
// held to First, and each region or window opened in turn; the cells are
// left as they were.
bool Search::LookNearFirst(std::size_t workEnd) {
  LastWindow.clear();
  const std::vector<Region> regions = OpenRegions(*this);
  std::vector<int32_t> openCells;
  std::vector<Region> smallRegions;
  for (const Region& region : regions) {
    openCells.insert(openCells.end(), region.begin(), region.end());
    if (region.size() <= LargestWholeRegion) smallRegions.push_back(region);
  }
  const std::size_t mark = Trail.size();
  for (const int32_t cell : openCells) Assign(cell, StateOfBit(First[ToSize(cell)]));
  Dirty.Clear();
  const std::size_t heldMark = Trail.size();
  bool found = TryRegions(smallRegions, heldMark, workEnd);
  for (const auto& [across, down] : WindowSizes) {
    if (found || Work >= workEnd || DeadlinePassed()) break;
    found = TryWindows(openCells, across, down, heldMark, workEnd);
  }
  if (!found && regions.size() >= 2 && !DeadlinePassed()) {
    found = TryRegions(RegionsJoinedByLines(regions, Width, Height), heldMark, workEnd);
  }
  UndoTo(mark);
  return found;
}

// Each region opened in turn, the others held to First (TryWindow).
bool Search::TryRegions(const std::vector<std::vector<int32_t>>& regions, std::size_t heldMark, std::size_t workEnd) {
  for (const Region& region : regions) {
    if (Work >= workEnd || DeadlinePassed()) return false;
    if (TryWindow(region, heldMark, workEnd)) return true;
  }
  return false;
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

namespace {

// The open cells by tile of `halfX` × `halfY` cells, each tile's in the order
// of `openCells`: tile t's cells are Cells[Starts[t]] up to
// Cells[Starts[t + 1]]. Built by counting, in two passes, as a photo leaves
// millions of open cells.
struct Tiles {
  int32_t Across = 0;
  int32_t Down = 0;
  std::vector<std::size_t> Starts;
  std::vector<int32_t> Cells;
};

Tiles TilesOf(std::span<const int32_t> openCells, int32_t width, int32_t height, int32_t halfX, int32_t halfY) {
  Tiles tiles;
  tiles.Across = (width + halfX - 1) / halfX;
  tiles.Down = (height + halfY - 1) / halfY;
  const auto tileOf = [&](int32_t cell) { return ToSize(cell / width / halfY * tiles.Across + cell % width / halfX); };
  tiles.Starts.assign(ToSize(tiles.Across) * ToSize(tiles.Down) + 1, 0);
  for (const int32_t cell : openCells) ++tiles.Starts[tileOf(cell) + 1];
  for (std::size_t t = 1; t < tiles.Starts.size(); ++t) tiles.Starts[t] += tiles.Starts[t - 1];
  std::vector<std::size_t> next(tiles.Starts.begin(), tiles.Starts.end() - 1);
  tiles.Cells.resize(openCells.size());
  for (const int32_t cell : openCells) tiles.Cells[next[tileOf(cell)]++] = cell;
  return tiles;
}

bool TileHasCells(const Tiles& tiles, int32_t tx, int32_t ty) {
  if (tx >= tiles.Across || ty >= tiles.Down) return false;
  const std::size_t t = ToSize(ty) * ToSize(tiles.Across) + ToSize(tx);
  return tiles.Starts[t + 1] > tiles.Starts[t];
}

// The open cells of the window whose top left tile is (wx, wy): its four
// tiles', column of tiles by column.
void GatherWindow(const Tiles& tiles, int32_t wx, int32_t wy, Region& window) {
  window.clear();
  for (const int32_t tx : {wx, wx + 1}) {
    for (const int32_t ty : {wy, wy + 1}) {
      if (tx >= tiles.Across || ty >= tiles.Down) continue;
      const std::size_t t = ToSize(ty) * ToSize(tiles.Across) + ToSize(tx);
      window.insert(window.end(), tiles.Cells.begin() + static_cast<std::ptrdiff_t>(tiles.Starts[t]),
                    tiles.Cells.begin() + static_cast<std::ptrdiff_t>(tiles.Starts[t + 1]));
    }
  }
}

}  // namespace

// Windows of `across` × `down` cells, overlapping by half of each, in reading
// order of their top left corner: each window's open cells are opened in
// turn and searched, every other open cell held to First (a region too
// large to search whole mostly hides a change of a few cells). True when a
// solution other than First is found.
bool Search::TryWindows(std::span<const int32_t> openCells, int32_t across, int32_t down, std::size_t heldMark,
                        std::size_t workEnd) {
  const Tiles tiles = TilesOf(openCells, Width, Height, across / 2, down / 2);
  Region window;
  for (int32_t wy = 0; wy < tiles.Down; ++wy) {
    for (int32_t wx = 0; wx < tiles.Across; ++wx) {
      if (!TileHasCells(tiles, wx, wy) && !TileHasCells(tiles, wx + 1, wy) && !TileHasCells(tiles, wx, wy + 1) &&
          !TileHasCells(tiles, wx + 1, wy + 1)) {
        continue;
      }
      if (Work >= workEnd || DeadlinePassed()) return false;
      GatherWindow(tiles, wx, wy, window);
      if (TryWindow(window, heldMark, workEnd)) return true;
    }
  }
  return false;
}

// The cells of `window` that a solution differing from First only there
// could change. Such a solution keeps each line's count of filled cells,
// so in every row and column it turns as many of the window's cells from
// filled to empty as from empty to filled: a line whose changeable cells
// all hold one value in First changes none of them, and they are dropped,
// until no line is left so. A window of a sparse drawing's empty ground
// keeps no cell; most windows keep only the strokes' edges.
std::vector<int32_t> Search::ChangeableCells(std::span<const int32_t> window) {
  WindowFilledIn.resize(ToSize(Width + Height), 0);
  WindowEmptyIn.resize(ToSize(Width + Height), 0);
  const auto tally = [&](int32_t cell, int32_t step) {
    std::vector<int32_t>& count = First[ToSize(cell)] == ::Cell::Filled ? WindowFilledIn : WindowEmptyIn;
    count[ToSize(RowLine(cell))] += step;
    count[ToSize(ColumnLine(cell))] += step;
  };
  const auto mixed = [&](int32_t line) { return WindowFilledIn[ToSize(line)] > 0 && WindowEmptyIn[ToSize(line)] > 0; };
  std::vector<int32_t> kept(window.begin(), window.end());
  for (const int32_t cell : kept) tally(cell, 1);
  for (bool dropped = true; dropped;) {
    dropped = false;
    std::erase_if(kept, [&](int32_t cell) {
      if (mixed(RowLine(cell)) && mixed(ColumnLine(cell))) return false;
      tally(cell, -1);
      dropped = true;
      return true;
    });
  }
  for (const int32_t cell : kept) tally(cell, -1);
  return kept;
}

// One window or region: the cells of it that may change (ChangeableCells)
// opened, searched, and set back to First; every other open cell is held
// to First (from `heldMark` down the trail). The lines without an opened
// cell hold First's values only, which satisfy them: only the opened
// cells' lines need line logic. A window that keeps no cell, or the same
// cells as the window before it, is not searched.
bool Search::TryWindow(std::span<const int32_t> window, std::size_t heldMark, std::size_t workEnd) {
  std::vector<int32_t> opened = ChangeableCells(window);
  if (opened.empty() || opened == LastWindow) return false;
  for (const int32_t cell : opened) OpenForAWhile(cell);
  const bool found = SearchOpenedCells(opened, workEnd);
  Dirty.Clear();
  UndoTo(heldMark);
  for (const int32_t cell : opened) SetBack(cell, StateOfBit(First[ToSize(cell)]));
  Done = false;
  LastWindow = std::move(opened);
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
