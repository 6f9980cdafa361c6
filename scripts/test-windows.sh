#!/bin/sh
# The Windows tests: builds velmora.exe with MinGW-w64 and the same sources
# for Linux, then runs tests/wine/run_wine_tests.py under Wine with the
# ANSI code page 932 (a Japanese system), in a Wine prefix of its own that
# is removed at the end. Installs what it needs with apt-get on Debian.
#
#   scripts/test-windows.sh
#
# The differential results table is left in build/wine-differential.md.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi

# --- What the tests need --------------------------------------------------------
./scripts/install-packages.sh cmake ninja-build g++ g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 locales \
  python3 libcadical-dev

# Wine takes its ANSI code page from the locale: ja_JP gives code page 932.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

# --- Build: Linux and Windows, warnings as errors -----------------------------------
# Both with the SAT solver: libcadical-dev on Linux; on Windows CaDiCaL built
# from the source of the same Debian source package, which apt fetches
# (scripts/cadical-source.sh, kept in build/cadical-source) and the build is
# handed as a file (cmake/CaDiCaL.cmake).
cadical_source=$(./scripts/cadical-source.sh)
cmake -S tests/wine -B build/wine-linux -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_SAT=ON
cmake --build build/wine-linux -j "$jobs"
cmake -S tests/wine -B build/wine-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_WERROR=ON -DVELMORA_SAT=ON \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DVELMORA_CADICAL_SOURCE="$cadical_source"
cmake --build build/wine-windows -j "$jobs"

# --- A private Wine prefix -------------------------------------------------------------
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wineprefix.XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine-tests.XXXXXX")
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG=-all
# The prefix needs neither .NET (Mono) nor the HTML engine (Gecko): Wine is
# told not to offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# No display: a message box returns at once instead of waiting for a click.
unset DISPLAY WAYLAND_DISPLAY

finish() {
  status=$?
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  if [ "$status" -eq 0 ]; then rm -rf "$work"; else echo "test-windows: the test files are kept in $work" >&2; fi
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT TERM

# One server for every run of the tests, started before the prefix is made.
wineserver -p
wineboot -i >"$work/wineboot.log" 2>&1

python3 tests/wine/run_wine_tests.py \
  --linux-build build/wine-linux --windows-build build/wine-windows \
  --repo "$repo" --work "$work" \
  --table build/wine-differential.md
