#!/bin/sh
# Repair benchmark: velmora-check --repair, with and without --line, on
# every picture of the repair corpus, one process at a time, in a scratch
# copy of the corpus (the corpus itself is never written); prints Markdown
# tables per kind and size (scripts/bench_repair.py says what is measured).
#
# Usage: scripts/bench-repair.sh [bench_repair.py options]
#   e.g. scripts/bench-repair.sh --per-group 2 --results build/bench-repair/baseline.tsv
#        scripts/bench-repair.sh --only collections/ --modes line
#        scripts/bench-repair.sh --compare build/bench-repair/baseline.tsv
# Environment:
#   VELMORA_CHECK  a velmora-check to measure (another build, say
#                  build/release/velmora-check); by default
#                  one built here for speed, with CaDiCaL, in build/bench-repair
#   CORPUS         the corpus (default $HOME/.cache/velmora-repair-corpus; made by
#                  scripts/repair-corpus.sh)
#   TIME_LIMIT     seconds for each repair (default 10, velmora-check's own)
set -eu
cd "$(dirname "$0")/.."
corpus=${CORPUS:-$HOME/.cache/velmora-repair-corpus}
build=build/bench-repair

# The launcher that reads each run's peak memory (bench/MeasureRun), and
# velmora-check itself unless one is given.
if [ -z "${VELMORA_CHECK:-}" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SAT=ON -DVELMORA_TESTS=OFF \
    -DVELMORA_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target velmora-check MeasureRun >&2
  VELMORA_CHECK=$build/velmora-check
elif [ ! -x "$build/bench/MeasureRun" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SAT=ON -DVELMORA_TESTS=OFF \
    -DVELMORA_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target MeasureRun >&2
fi
if [ ! -f "$corpus/manifest.tsv" ]; then
  echo "bench-repair.sh: no corpus at $corpus (scripts/repair-corpus.sh makes it)" >&2
  exit 2
fi

python3 scripts/bench_repair.py --check "$VELMORA_CHECK" --corpus "$corpus" --measure "$build/bench/MeasureRun" \
  --time-limit "${TIME_LIMIT:-10}" "$@"
