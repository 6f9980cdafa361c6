// Benchmarks of velmora-check --repair: line drawings with cells that line
// logic leaves open, and random grids, from 10 × 10 to 100 × 100, repaired
// to a unique puzzle and to one that line logic solves. Every repaired
// picture is checked by the solver before anything is timed, so a fast
// repair that leaves an unfair picture cannot pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "BenchGrids.h"
#include "repair/ChangeCost.h"
#include "repair/RepairCells.h"
#include "solver/Clues.h"
#include "solver/Solver.h"
#include "support/Rng.h"

namespace {

using Clock = std::chrono::steady_clock;

void Set(PictureCells& cells, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= cells.Width || y >= cells.Height) return;
  cells.Values[static_cast<std::size_t>(x + y * cells.Width)] = Cell::Filled;
}

// A line drawing such as puzzle makers draw: a ring, a bar and a triangle
// (which line logic solves) and short one-cell-wide slanted strokes in the
// empty ground, a stroke for every 30 cells of side, at most three. The
// strokes are what line logic cannot pin down: their steps can swap.
PictureCells LineDrawingCells(int32_t size) {
  PictureCells cells = ShapesCells(size);
  const double spots[][2] = {{0.05, 0.05}, {0.75, 0.45}, {0.35, 0.08}};
  const int32_t strokes = std::clamp(size / 30, 1, 3);
  const int32_t length = std::min(10, size / 3);
  for (int32_t k = 0; k < strokes; ++k) {
    const auto x0 = static_cast<int32_t>(spots[k][0] * size), y0 = static_cast<int32_t>(spots[k][1] * size);
    for (int32_t i = 0; i < length; ++i) Set(cells, x0 + i, y0 + i / 4);
  }
  return cells;
}

// A 1-pixel line from (x0, y0) to (x1, y1), as a 1-pixel pen draws it.
void PixelLine(PictureCells& cells, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t error = dx + dy;
  for (;;) {
    Set(cells, x0, y0);
    if (x0 == x1 && y0 == y1) return;
    const int32_t doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x0 += sx;
    }
    if (doubled <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void PixelCircle(PictureCells& cells, double cx, double cy, double radius) {
  const int32_t steps = std::max(16, static_cast<int32_t>(radius * 8));
  for (int32_t i = 0; i < steps; ++i) {
    const double angle = 2 * 3.141592653589793 * i / steps;
    Set(cells, static_cast<int32_t>(std::lround(cx + radius * std::cos(angle))),
        static_cast<int32_t>(std::lround(cy + radius * std::sin(angle))));
  }
}

// Random 1-pixel lines and circles, four of each: line logic leaves most of
// such a drawing open, and the repair must thicken or cut strokes.
PictureCells ThinLinesCells(Rng& rng, int32_t size) {
  PictureCells cells{size, size, std::vector<Cell>(static_cast<std::size_t>(size * size), Cell::Empty)};
  const auto at = [&] { return static_cast<int32_t>(rng() % static_cast<uint32_t>(size)); };
  for (int k = 0; k < 4; ++k) {
    PixelLine(cells, at(), at(), at(), at());
    PixelCircle(cells, at(), at(), 3 + static_cast<double>(rng() % static_cast<uint32_t>(size / 4 - 2)));
  }
  return cells;
}

// A house with a roof of two 1-pixel diagonals: the diagonals' steps can
// swap, and a repair that cuts them shows.
PictureCells HouseCells(int32_t size) {
  PictureCells cells{size, size, std::vector<Cell>(static_cast<std::size_t>(size * size), Cell::Empty)};
  const int32_t left = size / 6, right = size - 1 - size / 6, eaves = size / 2, ground = size - 3;
  const int32_t top = eaves - (right - left) / 2, middle = (left + right) / 2;
  PixelLine(cells, left, eaves, middle, top);
  PixelLine(cells, middle, top, right, eaves);
  PixelLine(cells, left, eaves, right, eaves);
  PixelLine(cells, left, eaves, left, ground);
  PixelLine(cells, right, eaves, right, ground);
  PixelLine(cells, left, ground, right, ground);
  return cells;
}

RepairOptions WithDeadline(FairnessRule rule, double seconds) {
  RepairOptions options;
  options.Rule = rule;
  options.Deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  return options;
}

// The solver's verdict on a repaired picture must be fair by `rule`, and its
// solution the picture.
void RequireFair(const RepairResult& result, FairnessRule rule) {
  const SolveResult check = SolvePuzzle(CluesFromCells(result.Cells));
  Require(check.Outcome == Verdict::Unique, "a repaired picture must be unique");
  Require(rule != FairnessRule::LineLogicAlone || check.LineLogicAlone, "a repaired picture must be line-solvable");
  Require(check.First == result.Cells.Values, "the unique solution must be the repaired picture");
}

// How many cells the picture's puzzle leaves unsettled under `rule`.
int32_t Unsettled(const PictureCells& cells, FairnessRule rule) {
  if (rule == FairnessRule::LineLogicAlone) {
    std::vector<uint8_t> open;
    return FindLineOpenCells(cells, open);
  }
  SolveOptions options;
  options.FindEitherCells = true;
  const SolveResult result = SolvePuzzle(CluesFromCells(cells), options);
  return result.EitherCount + result.OpenCount;
}

// Repairs the grids of `pool` in turn, each within 10 s. Counters: the
// cells unsettled before and the changes (means over the repairs), the most
// changes and the slowest repair; for random grids also the share repaired
// within the time (a line drawing must always be).
void RepairBenchmark(benchmark::State& state, const std::vector<PictureCells>& pool, FairnessRule rule,
                     bool mustSucceed) {
  int64_t changes = 0, unsettled = 0, repairs = 0, maxChanges = 0, succeeded = 0, keepShapes = 0, isolated = 0;
  double slowest = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const PictureCells& cells = pool[next++ % pool.size()];
    const auto start = Clock::now();
    const RepairResult result = RepairCells(cells, WithDeadline(rule, 10));
    slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    const bool success = result.Outcome == RepairOutcome::Repaired || result.Outcome == RepairOutcome::AlreadyFair;
    Require(success || !mustSucceed, "the repair must succeed");
    if (success) RequireFair(result, rule);
    succeeded += success ? 1 : 0;
    changes += static_cast<int64_t>(result.Changed.size());
    for (const int32_t cell : result.Changed) {
      const ShapeChange shape = ShapeChangeOf(cells, cell);
      keepShapes += shape == ShapeChange::KeepsShapes ? 1 : 0;
      isolated += shape == ShapeChange::Isolated ? 1 : 0;
    }
    maxChanges = std::max(maxChanges, static_cast<int64_t>(result.Changed.size()));
    unsettled += Unsettled(cells, rule);
    ++repairs;
    state.ResumeTiming();
  }
  state.counters["unsettled"] = static_cast<double>(unsettled) / static_cast<double>(repairs);
  state.counters["changes"] = static_cast<double>(changes) / static_cast<double>(repairs);
  state.counters["max_changes"] = static_cast<double>(maxChanges);
  state.counters["slowest_s"] = slowest;
  // Of the changes: the share that keeps every shape (a stroke thickened
  // or thinned) and the share that makes a lone speck or hole.
  state.counters["keeps_shapes"] = changes == 0 ? 0 : static_cast<double>(keepShapes) / static_cast<double>(changes);
  state.counters["isolated"] = changes == 0 ? 0 : static_cast<double>(isolated) / static_cast<double>(changes);
  if (!mustSucceed) state.counters["repaired"] = static_cast<double>(succeeded) / static_cast<double>(repairs);
}

FairnessRule RuleOf(int64_t argument) { return argument == 0 ? FairnessRule::Unique : FairnessRule::LineLogicAlone; }

// Args: size, rule (0 unique, 1 line logic).
void BM_RepairLineDrawing(benchmark::State& state) {
  const std::vector<PictureCells> pool = {LineDrawingCells(static_cast<int32_t>(state.range(0)))};
  RepairBenchmark(state, pool, RuleOf(state.range(1)), true);
}
BENCHMARK(BM_RepairLineDrawing)->ArgsProduct({{10, 20, 30, 50, 100}, {0, 1}})->Unit(benchmark::kMillisecond);

// Args: size, rule. A pool of 5 drawings, each repaired once; not every
// one is repaired within the time (the share is a counter).
void BM_RepairThinLines(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  Rng rng(9000u + static_cast<uint32_t>(size));
  std::vector<PictureCells> pool;
  for (int i = 0; i < 5; ++i) pool.push_back(ThinLinesCells(rng, size));
  RepairBenchmark(state, pool, RuleOf(state.range(1)), false);
}
BENCHMARK(BM_RepairThinLines)->ArgsProduct({{30, 50}, {0, 1}})->Iterations(5)->Unit(benchmark::kMillisecond);

// Args: size, rule.
void BM_RepairHouse(benchmark::State& state) {
  const std::vector<PictureCells> pool = {HouseCells(static_cast<int32_t>(state.range(0)))};
  RepairBenchmark(state, pool, RuleOf(state.range(1)), true);
}
BENCHMARK(BM_RepairHouse)->ArgsProduct({{30}, {0, 1}})->Unit(benchmark::kMillisecond);

// Args: size, percent filled, rule. A pool of 10 grids, each repaired once.
void BM_RepairRandomGrid(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  const auto percent = static_cast<uint32_t>(state.range(1));
  Rng rng(7000u + static_cast<uint32_t>(size) * 100u + percent);
  std::vector<PictureCells> pool;
  for (int i = 0; i < 10; ++i) pool.push_back(RandomCells(rng, size, percent));
  RepairBenchmark(state, pool, RuleOf(state.range(2)), false);
}
BENCHMARK(BM_RepairRandomGrid)
    ->Args({10, 50, 0})
    ->Args({10, 50, 1})
    ->Args({20, 50, 0})
    ->Args({20, 50, 1})
    ->Args({30, 50, 0})
    ->Args({30, 50, 1})
    ->Args({50, 65, 0})
    ->Args({50, 65, 1})
    ->Args({100, 70, 0})
    ->Args({100, 70, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
