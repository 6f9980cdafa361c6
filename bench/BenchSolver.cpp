// Benchmarks of velmora-check's solver: picture puzzles that line logic
// solves, random grids from 10 × 10 to 100 × 100, and the spread of solving
// times over 200 random 30 × 30 grids. Each benchmark checks its answers
// before (or while) it times anything, so a fast wrong solver cannot pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "BenchGrids.h"
#include "BenchPictures.h"
#include "puzzle/ThresholdCells.h"
#include "solver/Clues.h"
#include "solver/LineSolver.h"
#include "solver/Solver.h"
#include "support/Rng.h"

namespace {

using Clock = std::chrono::steady_clock;

// The benchmark photo of BenchPictures, made into cells as velmora does.
PictureCells PhotoCells(int32_t size) {
  CellGrid cells;
  ThresholdCells(BenchGrid(size, size), cells);
  return CellsFromGrid(cells);
}

SolveOptions WithDeadline(double seconds) {
  SolveOptions options;
  options.Deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  return options;
}

// A picture puzzle that line logic solves: the answer must be unique, by
// line logic alone, and the picture itself.
void PictureBenchmark(benchmark::State& state, const PictureCells& cells) {
  const PuzzleClues clues = CluesFromCells(cells);
  const SolveResult first = SolvePuzzle(clues);
  Require(first.Outcome == Verdict::Unique && first.LineLogicAlone, "the picture must be solved by line logic");
  Require(first.First == cells.Values, "the solution must be the picture");
  for (auto _ : state) {
    const SolveResult result = SolvePuzzle(clues);
    benchmark::DoNotOptimize(result.First.data());
  }
  state.counters["cells"] = static_cast<double>(cells.Values.size());
}

void BM_ShapesPicture(benchmark::State& state) {
  PictureBenchmark(state, ShapesCells(static_cast<int32_t>(state.range(0))));
}
BENCHMARK(BM_ShapesPicture)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_PhotoPicture(benchmark::State& state) {
  // The noisy photo is not always a line-logic puzzle: each size is solved
  // in full with the verdict shown as the label.
  const PictureCells cells = PhotoCells(static_cast<int32_t>(state.range(0)));
  const PuzzleClues clues = CluesFromCells(cells);
  Verdict verdict = Verdict::Undecided;
  for (auto _ : state) {
    const SolveResult result = SolvePuzzle(clues, WithDeadline(10));
    Require(result.Outcome != Verdict::NoSolution, "a picture always has a solution");
    Require(result.Outcome != Verdict::Unique || result.First == cells.Values, "a unique solution is the picture");
    verdict = result.Outcome;
  }
  state.SetLabel(verdict == Verdict::Unique ? "unique" : verdict == Verdict::NotUnique ? "not unique" : "undecided");
}
BENCHMARK(BM_PhotoPicture)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The line solver alone on lines of one length: a pool of 256 random
// lines, each with a random share of its cells known from its own filling,
// as lines are met half-solved in a search. Each iteration solves the next
// line of the pool from its starting state.
void BM_SolveLine(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  Rng rng(77u + static_cast<uint32_t>(length));
  std::vector<std::vector<int32_t>> runs;
  std::vector<std::vector<CellState>> lines;
  for (int i = 0; i < 256; ++i) {
    std::vector<Cell> filling(length);
    for (Cell& cell : filling) cell = rng() % 100 < 55 ? Cell::Filled : Cell::Empty;
    runs.push_back(RunLengths(filling));
    const uint32_t knownShare = rng() % 60;
    std::vector<CellState> line(length, CellState::Unknown);
    for (std::size_t x = 0; x < length; ++x) {
      if (rng() % 100 < knownShare) line[x] = filling[x] == Cell::Filled ? CellState::Filled : CellState::Empty;
    }
    lines.push_back(std::move(line));
  }
  LineSolver solver;
  std::vector<CellState> work;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::size_t index = next++ % lines.size();
    work = lines[index];
    Require(solver.Solve(runs[index], work) == LineOutcome::Consistent, "a line with its own runs is consistent");
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(length));
}
BENCHMARK(BM_SolveLine)->Arg(25)->Arg(64)->Arg(200)->Arg(1000);

// Random grids of one size and density: each iteration decides the next
// grid of a fixed pool of 20. Counters: the shares of unique and undecided
// grids in the pool.
void BM_RandomGrid(benchmark::State& state) {
  const auto size = static_cast<int32_t>(state.range(0));
  const auto percent = static_cast<uint32_t>(state.range(1));
  Rng rng(1000u + static_cast<uint32_t>(size) * 100u + percent);
  std::vector<PuzzleClues> pool;
  std::vector<std::vector<Cell>> pictures;
  for (int i = 0; i < 20; ++i) {
    const PictureCells cells = RandomCells(rng, size, percent);
    pool.push_back(CluesFromCells(cells));
    pictures.push_back(cells.Values);
  }
  std::size_t next = 0;
  int64_t unique = 0, undecided = 0, solved = 0;
  for (auto _ : state) {
    const std::size_t index = next++ % pool.size();
    const SolveResult result = SolvePuzzle(pool[index], WithDeadline(10));
    Require(result.Outcome != Verdict::NoSolution, "a random grid always has a solution");
    Require(result.Outcome != Verdict::Unique || result.First == pictures[index], "a unique solution is the grid");
    Require(result.First.empty() || SatisfiesClues(pool[index], result.First), "solutions satisfy the clues");
    unique += result.Outcome == Verdict::Unique ? 1 : 0;
    undecided += result.Outcome == Verdict::Undecided ? 1 : 0;
    ++solved;
  }
  state.counters["unique"] = static_cast<double>(unique) / static_cast<double>(solved);
  state.counters["undecided"] = static_cast<double>(undecided) / static_cast<double>(solved);
}
BENCHMARK(BM_RandomGrid)
    ->Args({10, 50})
    ->Args({15, 50})
    ->Args({20, 50})
    ->Args({25, 50})
    ->Args({30, 50})
    ->Args({50, 65})
    ->Args({100, 70})
    ->Unit(benchmark::kMillisecond);

// 200 random 30 × 30 grids, half their cells filled, each decided once with
// a 10 s limit: the shares decided within 0.1 s and 1 s, the slowest, and
// how many were unique, not unique or undecided.
void BM_Random30x30Spread(benchmark::State& state) {
  constexpr int Grids = 200;
  std::vector<double> seconds;
  int64_t unique = 0, notUnique = 0, undecided = 0;
  for (auto _ : state) {
    seconds.clear();
    unique = notUnique = undecided = 0;
    Rng rng(30303u);
    for (int i = 0; i < Grids; ++i) {
      const PictureCells cells = RandomCells(rng, 30, 50);
      const PuzzleClues clues = CluesFromCells(cells);
      const auto start = Clock::now();
      const SolveResult result = SolvePuzzle(clues, WithDeadline(10));
      seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      Require(result.Outcome != Verdict::Unique || result.First == cells.Values, "a unique solution is the grid");
      Require(result.First.empty() || SatisfiesClues(clues, result.First), "solutions satisfy the clues");
      Require(result.Second.empty() || SatisfiesClues(clues, result.Second), "solutions satisfy the clues");
      unique += result.Outcome == Verdict::Unique ? 1 : 0;
      notUnique += result.Outcome == Verdict::NotUnique ? 1 : 0;
      undecided += result.Outcome == Verdict::Undecided ? 1 : 0;
    }
  }
  std::sort(seconds.begin(), seconds.end());
  const auto share = [&](double limit) {
    return static_cast<double>(std::count_if(seconds.begin(), seconds.end(), [&](double s) { return s <= limit; })) /
           static_cast<double>(seconds.size());
  };
  state.counters["within_0.1s"] = share(0.1);
  state.counters["within_1s"] = share(1.0);
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
  state.counters["p99_ms"] = seconds[seconds.size() * 99 / 100] * 1e3;
  state.counters["max_s"] = seconds.back();
  state.counters["unique"] = static_cast<double>(unique);
  state.counters["not_unique"] = static_cast<double>(notUnique);
  state.counters["undecided"] = static_cast<double>(undecided);
}
BENCHMARK(BM_Random30x30Spread)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
