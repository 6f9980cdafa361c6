#!/bin/sh
# Cross-builds the CaDiCaL SAT solver library for 64-bit Windows with
# MinGW-w64, from Debian's own source package of the version the Linux
# build links (libcadical-dev), so that both builds run the same solver.
# CaDiCaL is Armin Biere's solver (MIT License; the licence is copied into
# the output folder); Debian package "cadical", https://tracker.debian.org/cadical.
#
#   scripts/build-cadical-windows.sh OUT
#
# OUT/include/cadical.hpp and OUT/lib/libcadical.a are made once and kept
# (delete OUT to build again). The source comes from deb.debian.org through
# apt with a source list of its own, so its checksums are checked against
# Debian's signed index; the system's apt configuration is not changed.
# Nothing of CaDiCaL is kept in the repository.
set -eu
[ $# -eq 1 ] || { echo "usage: scripts/build-cadical-windows.sh OUT" >&2; exit 2; }
out=$1
if [ -f "$out/lib/libcadical.a" ] && [ -f "$out/include/cadical.hpp" ]; then exit 0; fi
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-packages.sh" libcadical-dev dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64

version=$(dpkg-query -W -f='${source:Version}' libcadical-dev)
work="$out/work"
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/archives/partial" "$work/source"
# Debian's source index for the release this system runs.
. /etc/os-release
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $VERSION_CODENAME main" \
  >"$work/sources.list"
apt_options="-o Dir::Etc::SourceList=$work/sources.list -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists=$work/lists -o Dir::Cache::Archives=$work/archives -o APT::Sandbox::User=root"
# shellcheck disable=SC2086 # one word per option
apt-get $apt_options -q update
# shellcheck disable=SC2086
(cd "$work/source" && apt-get $apt_options -q source "cadical=$version")
src=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'cadical-*' | head -n 1)
[ -n "$src" ] || { echo "build-cadical-windows: the cadical source package was not unpacked" >&2; exit 1; }

# The library is every source file but the two command-line programs.
# NBUILD: no build-information header (made by CaDiCaL's own configure);
# NUNLOCKED: plain getc/putc, as the Windows C library has no _unlocked ones.
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null 2>&1 || cxx=x86_64-w64-mingw32-g++
mkdir -p "$work/objects" "$out/lib" "$out/include"
for file in "$src"/src/*.cpp; do
  name=$(basename "$file" .cpp)
  case $name in cadical | mobical) continue ;; esac
  "$cxx" -std=c++11 -O3 -DNDEBUG -DNBUILD -DNUNLOCKED -c "$file" -o "$work/objects/$name.o"
done
rm -f "$out/lib/libcadical.a"
x86_64-w64-mingw32-ar rcs "$out/lib/libcadical.a" "$work"/objects/*.o
cp "$src/src/cadical.hpp" "$out/include/cadical.hpp"
cp "$src/LICENSE" "$out/LICENSE.cadical"
echo "$version" >"$out/VERSION.cadical"
rm -rf "$work"
