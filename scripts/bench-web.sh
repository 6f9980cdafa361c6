#!/bin/sh
# Measures velmora in the browser against the native programs: the site
# (scripts/build-web.sh) in headless Chromium from a local server, the
# native programs built for speed in build/release; the line drawings of
# bench/BenchRepair.cpp, by default 100 x 100 and 400 x 400. Prints a
# Markdown table (tests/web/bench-site.mjs says what is measured). RUNS
# (default 3) runs of each, LOADS (default 5) page loads, REPAIRS=0 leaves
# the repairs out:
#
#   ./scripts/bench-web.sh [SIZE...]
#   RUNS=1 REPAIRS=0 ./scripts/bench-web.sh 2000
set -eu
cd "$(dirname "$0")/.."

./scripts/build-web.sh >/dev/null
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release --target velmora velmora-check -j "${VELMORA_JOBS:-2}" >/dev/null
if [ ! -f tests/web/node_modules/.package-lock.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund)
fi

pictures=build/web/bench-pictures
[ $# -gt 0 ] || set -- 100 400
python3 tests/web/make-pictures.py "$pictures" drawing "$@"
files=""
for size in "$@"; do files="$files $pictures/drawing-$size.bmp"; done
# shellcheck disable=SC2086 # one word per picture
node tests/web/bench-site.mjs build/web/site build/release $files
