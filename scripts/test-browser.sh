#!/bin/sh
# The pages in a real browser: installs Chromium, Node.js and Python (the
# scripts' BMP writer, scripts/bmp.py) with apt-get where they are missing,
# builds velmora as convert-example.sh does unless a built program is named,
# and runs tests/browser/check-pages.mjs, which converts known pictures and
# reads both tables back from headless Chromium.
#   ./scripts/test-browser.sh [PATH-TO-VELMORA]
set -eu
cd "$(dirname "$0")/.."

./scripts/install-packages.sh chromium nodejs python3

if [ $# -ge 1 ]; then
  program=$1
else
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
  cmake --build build/release --target velmora -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
  program=build/release/velmora
fi
node tests/browser/check-pages.mjs "$program"
