#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60), seeded from the repository's own files only:
# the BMP suite and the malformed pictures under tests/data, the examples,
# and the settings-reader cases. A crash fails the run and leaves its input
# in build/fuzz/crashes; keep it in tests/data/bmp/bad with a line in its
# expected.tsv.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

cmake -S . -B build/fuzz -G Ninja -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_SANITIZE=OFF >/dev/null
cmake --build build/fuzz -j "${VELMORA_JOBS:-2}" --target FuzzDecodeBmp FuzzIniPosix FuzzBmpFormat

work=build/fuzz/work
rm -rf "$work"
mkdir -p "$work/bmp" "$work/ini" build/fuzz/crashes
# Seeds: files of the same name in two folders are kept apart by a prefix.
for folder in tests/data/bmpsuite/g tests/data/bmpsuite/q tests/data/bmpsuite/b tests/data/bmp/bad examples; do
  prefix=$(echo "$folder" | tr / -)
  for file in "$folder"/*.bmp; do cp "$file" "$work/bmp/$prefix-$(basename "$file")"; done
done
# The settings files of the reader's cases, one seed each.
python3 scripts/ini-case-files.py tests/data/ini/ini-cases.tsv "$work/ini"
printf '[Settings]\r\nSplitRowChar=" - "\r\nCellSize=20\r\n' > "$work/ini/start.ini"

run() {
  target=$1
  corpus=$2
  echo "fuzzing $target for $seconds s"
  # A picture may be as large as its 2 GiB ceiling, so the memory limits
  # sit just above it.
  log=build/fuzz/$target.log
  if ./build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=2200 \
    -artifact_prefix=build/fuzz/crashes/"$target"- -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    tail -n 8 "$log"
  else
    tail -n 60 "$log"
    return 1
  fi
}
status=0
run FuzzDecodeBmp "$work/bmp" || status=1
run FuzzIniPosix "$work/ini" || status=1
run FuzzBmpFormat "$work/bmp" || status=1
if [ -n "$(ls build/fuzz/crashes 2>/dev/null)" ]; then
  echo "fuzzing found crashes: build/fuzz/crashes" >&2
  status=1
fi
exit $status
