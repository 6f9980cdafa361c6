#!/bin/sh
# Builds velmora and converts the bundled example picture, the cat pictured
# at the top of the read-me, then says where the page went. Needs only a
# C++20 compiler and CMake: velmora-check and its SAT solver are not built
# here (their own build folder is build/release, see the read-me).
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build/example -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_SAT=OFF >/dev/null
cmake --build build/example --target velmora -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
mkdir -p out
cp examples/cat.bmp out/cat.bmp
./build/example/velmora out/cat.bmp
echo "The puzzle page of examples/cat.bmp is $(pwd)/out/cat.html"
