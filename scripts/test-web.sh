#!/bin/sh
# velmora in the browser, tested in a real one: builds the site
# (scripts/build-web.sh) and the native programs, installs playwright-core
# into tests/web (npm, as tests/web/package-lock.json pins it), and runs
# tests/web/check-site.mjs: headless Chromium (Debian's) takes every example
# picture and a table of generated ones through the page, served from a
# local server, and what the page offers is compared with what the native
# velmora and velmora-check give for the same files.
#
#   ./scripts/test-web.sh [NATIVE-BUILD-FOLDER]
#
# NATIVE-BUILD-FOLDER holds velmora and velmora-check; without it they are
# built in build/release, as the release is.
set -eu
cd "$(dirname "$0")/.."

./scripts/install-packages.sh chromium python3 cmake ninja-build g++ libcadical-dev
# Node.js is the machine's own (20 or later, for playwright-core).
if ! command -v node >/dev/null 2>&1 || [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 20 ]; then
  echo "test-web: Node.js 20 or later is needed (node on PATH)" >&2
  exit 1
fi

./scripts/build-web.sh

if [ $# -ge 1 ]; then
  native=$1
else
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
  cmake --build build/release --target velmora velmora-check -j "${VELMORA_JOBS:-2}" >/dev/null
  native=build/release
fi

# playwright-core, from the registry npm is set up with; again only when
# the lockfile has changed since.
if [ ! -f tests/web/node_modules/.package-lock.json ] ||
  ! cmp -s tests/web/package-lock.json tests/web/node_modules/.velmora-lock; then
  (cd tests/web && npm ci --no-audit --no-fund && cp package-lock.json node_modules/.velmora-lock)
fi

node tests/web/check-site.mjs build/web/site "$native"
