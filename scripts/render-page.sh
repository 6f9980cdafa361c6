#!/bin/sh
# Makes the README's pictures: docs/images/puzzle.png, the page of
# examples/cat.bmp as headless Chromium shows it, and docs/images/cat.png, the
# picture itself. Installs Chromium, Node.js and a Japanese font (apt-get)
# where they are missing, and builds velmora as convert-example.sh does.
#   ./scripts/render-page.sh [EXAMPLE-NAME]    (default: cat)
set -eu
cd "$(dirname "$0")/.."
example=${1:-cat}

./scripts/install-packages.sh chromium nodejs fonts-ipafont-gothic

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release --target velmora -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "examples/$example.bmp" "$work/$example.bmp"
./build/release/velmora "$work/$example.bmp"
mkdir -p docs/images
node scripts/render-page.mjs "$work/$example.html" "examples/$example.bmp" docs/images/puzzle.png "docs/images/$example.png"
echo "docs/images/puzzle.png and docs/images/$example.png are made"
