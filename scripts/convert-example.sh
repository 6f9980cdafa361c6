#!/bin/sh
# Builds velmora and converts the bundled example picture, then says where
# the page went. Needs only a C++20 compiler and CMake.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/release --target velmora -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
mkdir -p out
cp examples/heart.bmp out/heart.bmp
./build/release/velmora out/heart.bmp
echo "The puzzle page of examples/heart.bmp is $(pwd)/out/heart.html"
