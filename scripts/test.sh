#!/bin/sh
# Installs what the tests need, builds velmora twice (a plain debug build
# and one under AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# every test in both; then the Windows build under Wine, the installed
# package, the pages in a browser, and a bounded fuzzing of the BMP decoder
# and the settings reader (FUZZ_SECONDS each, default 60).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

./scripts/install-packages.sh cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev zlib1g-dev \
  libcadical-dev

build_and_test() {
  folder=$1
  shift
  # VELMORA_SAT=ON: the SAT solver is tested, never left out unnoticed.
  cmake -S . -B "$folder" -G Ninja -DVELMORA_WERROR=ON -DVELMORA_SAT=ON "$@"
  cmake --build "$folder" -j "$jobs"
  ctest --test-dir "$folder" --output-on-failure -j "$jobs"
}

build_and_test build/debug -DCMAKE_BUILD_TYPE=Debug
build_and_test build/sanitize -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
  -DCMAKE_CXX_COMPILER=clang++

./scripts/test-windows.sh
./scripts/check-install.sh
./scripts/test-browser.sh build/debug/velmora
./scripts/test-web.sh
./scripts/fuzz.sh
