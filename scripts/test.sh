#!/bin/sh
# Installs what the tests need, checks that the C++ files keep the house
# style, builds velmora twice (a plain debug build and one under
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in
# both; then the Windows build under Wine, the installed package, the pages
# in a browser, and a bounded fuzzing of the BMP decoder and the settings
# reader (FUZZ_SECONDS each, default 60).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

./scripts/install-packages.sh cmake ninja-build g++ clang clang-format libclang-rt-14-dev libgtest-dev libgmock-dev \
  zlib1g-dev libcadical-dev

# The house style (.clang-format): every .cpp and .h file under src, tests,
# bench and fuzz is as clang-format writes it. First, as it takes seconds
# and a build takes minutes.
unformatted=$(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -exec sh -c '
  for file; do clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"; done' sh {} + | sort)
if [ -n "$unformatted" ]; then
  echo "test.sh: these files are not as clang-format writes them (.clang-format):" >&2
  echo "$unformatted" | sed 's/^/  /' >&2
  echo "test.sh: clang-format -i FILE... formats them" >&2
  exit 1
fi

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
