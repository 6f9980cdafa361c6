// Micro-benchmarks of each stage on large pictures. Each benchmark checks
// its stage's output once before it times anything, so a fast wrong stage
// cannot pass for a fast one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "BenchPictures.h"
#include "core/Utf.h"
#include "image/LoadBitmapGrid.h"
#include "image/bmp/DecodeBmp.h"
#include "page/WritePuzzlePage.h"
#include "puzzle/BuildClues.h"
#include "puzzle/ThresholdCells.h"
#include "settings/PageSettings.h"

namespace {

constexpr int32_t PhotoWidth = 4000;
constexpr int32_t PhotoHeight = 3000;

void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(what);
}

void CountMegapixels(benchmark::State& state, int64_t pixels) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(pixels) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

std::string TempPath(const char* name) {
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/velmora-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_DecodeBmp(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string file = MakeBenchBmp(PhotoWidth, PhotoHeight, bits);
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  {
    BmpImage image;
    Require(DecodeBmp(bytes, image) == BmpStatus::Ok, "the bench picture must decode");
    Require(image.Width == PhotoWidth && image.Height == PhotoHeight, "decoded size");
    if (bits >= 24)
      Require(image.Pixels[12345] == BenchPixel(12345 % PhotoWidth, 12345 / PhotoWidth, PhotoWidth, PhotoHeight),
              "decoded pixel");
  }
  for (auto _ : state) {
    BmpImage image;
    benchmark::DoNotOptimize(DecodeBmp(bytes, image));
    benchmark::DoNotOptimize(image.Pixels.data());
  }
  CountMegapixels(state, int64_t{PhotoWidth} * PhotoHeight);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_DecodeBmp)->Arg(1)->Arg(4)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_LoadBitmapGrid(benchmark::State& state) {
  // The whole reading path: file, decoder, 32-bit surface, grid.
  const std::string path = TempPath("load.bmp");
  {
    const std::string file = MakeBenchBmp(PhotoWidth, PhotoHeight, 24);
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  const std::u16string widePath = WideFromUtf8(path);
  {
    PixelGrid pixels;
    Require(LoadBitmapGrid(widePath, pixels), "the bench picture must load");
    Require(pixels.Values[777] == BenchPixel(777, 0, PhotoWidth, PhotoHeight), "loaded pixel");
  }
  for (auto _ : state) {
    PixelGrid pixels;
    benchmark::DoNotOptimize(LoadBitmapGrid(widePath, pixels));
  }
  std::remove(path.c_str());
  CountMegapixels(state, int64_t{PhotoWidth} * PhotoHeight);
}
BENCHMARK(BM_LoadBitmapGrid)->Unit(benchmark::kMillisecond);

void BM_ThresholdCells(benchmark::State& state) {
  const PixelGrid pixels = BenchGrid(PhotoWidth, PhotoHeight);
  CellGrid cells;
  ThresholdCells(pixels, cells);
  // Every cell as the threshold makes it, so a fast wrong stage cannot pass.
  for (std::size_t i = 0; i < pixels.Values.size(); ++i) {
    Require(cells.Values[i] == (IsFilledPixel(pixels.Values[i]) ? FilledCellValue : EmptyCellValue), "cells");
  }
  for (auto _ : state) {
    ThresholdCells(pixels, cells);
    benchmark::DoNotOptimize(cells.Values.data());
  }
  CountMegapixels(state, int64_t{PhotoWidth} * PhotoHeight);
}
BENCHMARK(BM_ThresholdCells)->Unit(benchmark::kMillisecond);

void BM_BuildClues(benchmark::State& state) {
  PageSettings.SplitRowChar = u" ";
  PageSettings.SplitColChar = u"<BR>";
  CellGrid cells;
  ThresholdCells(BenchGrid(PhotoWidth, PhotoHeight), cells);
  ClueList rows, columns;
  BuildClues(cells, rows, columns);
  Require(rows.size() == PhotoHeight && columns.size() == PhotoWidth && !rows[0].empty(), "clues");
  for (auto _ : state) {
    BuildClues(cells, rows, columns);
    benchmark::DoNotOptimize(rows.data());
  }
  CountMegapixels(state, int64_t{PhotoWidth} * PhotoHeight);
}
BENCHMARK(BM_BuildClues)->Unit(benchmark::kMillisecond);

void BM_WritePuzzlePage(benchmark::State& state) {
  const int32_t width = 2000, height = 1500;
  PageSettings = PageSettingsRecord{u" ", u"<BR>", u"#FFFFFF", u"#000000", u"14", u"border=1"};
  CellGrid cells;
  ThresholdCells(BenchGrid(width, height), cells);
  ClueList rows, columns;
  BuildClues(cells, rows, columns);
  const std::string path = TempPath("page.html");
  const std::u16string widePath = WideFromUtf8(path);
  WritePuzzlePage(widePath, cells, rows, columns);
  std::ifstream written(path, std::ios::binary | std::ios::ate);
  const auto pageBytes = static_cast<int64_t>(written.tellg());
  Require(pageBytes > int64_t{40} * width * height, "page size");
  for (auto _ : state) WritePuzzlePage(widePath, cells, rows, columns);
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pageBytes);
  CountMegapixels(state, int64_t{width} * height);
}
BENCHMARK(BM_WritePuzzlePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
