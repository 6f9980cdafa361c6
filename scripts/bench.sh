#!/bin/sh
# Builds velmora for speed and runs its benchmarks: the stage
# micro-benchmarks (Google Benchmark), then the whole program on pictures
# from 0.01 to 50 megapixels. Pass --quick to stop at 4 megapixels. The
# solver's benchmarks are built too; run build/bench/bench/BenchSolver for them.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-packages.sh libbenchmark-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON >/dev/null
cmake --build build/bench
./build/bench/bench/BenchStages --benchmark_min_time=0.5
python3 scripts/bench_program.py build/bench "$@"
