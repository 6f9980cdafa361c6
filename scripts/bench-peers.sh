#!/bin/sh
# Side-by-side benchmark of velmora-check against public nonogram solvers,
# on public puzzle collections and random puzzles, in one run with one time
# limit (see scripts/bench_peers.py for what is measured and printed).
#
# The peers and the puzzles are fetched and built in a folder outside the
# repository (PEERS, default $HOME/.cache/velmora-peers); nothing of theirs
# is copied into the repository:
#   pbnsolve 1.10, Jan Wolter's solver that checks webpbn.com's puzzles (C,
#     Apache License 2.0): https://github.com/avi-levy/pbnsolve
#   picross-solver, Pierre Dejoue's solver library and its command line (C++,
#     MIT License): https://github.com/pierre-dejoue/picross-solver
#     (its build fetches argagg, MIT, and pnm, MIT)
#   nonogrid, Ivan Ladelshchikov's solver (Rust, MIT License):
#     https://github.com/tsionyx/nonogrid (needs cargo and crates.io; left
#     out when it cannot be built)
# Puzzles:
#   nonogram-db (https://github.com/mikix/nonogram-db): .non files whose
#     collection states each is unique (CC BY 3.0 and the licences its
#     README gives per folder)
#   picross-solver's inputs/: puzzles of Wolter's survey and of other
#     sites as .non files (copyright of their designers; used, not copied)
#   gramcracker's survey_by_numbers_dataset
#     (https://github.com/danioellay/gramcracker): more survey puzzles in
#     Kyle Keen's format, turned into .non files here
#   RANDOM random 30 x 30 puzzles (default 20), a fixed seed
#
# Usage: scripts/bench-peers.sh [TIME_LIMIT_SECONDS]
#   environment: PEERS (folder), RANDOM_PUZZLES (count), PUZZLES (a list of
#   .non files to use instead of the collections)
set -eu
cd "$(dirname "$0")/.."
limit=${1:-10}
peers=${PEERS:-$HOME/.cache/velmora-peers}
mkdir -p "$peers"

./scripts/install-packages.sh cmake ninja-build g++ make libxml2-dev git python3 libcadical-dev

fetch() {  # fetch NAME URL: a shallow clone, once
  if [ ! -d "$peers/$1" ]; then git clone --depth 1 "$2" "$peers/$1"; fi
}
fetch pbnsolve https://github.com/avi-levy/pbnsolve
fetch picross-solver https://github.com/pierre-dejoue/picross-solver
fetch nonogrid https://github.com/tsionyx/nonogrid
fetch nonogram-db https://github.com/mikix/nonogram-db
fetch gramcracker https://github.com/danioellay/gramcracker

# The peers, each built the way its own read-me says.
if [ ! -x "$peers/pbnsolve/src/pbnsolve" ]; then
  (cd "$peers/pbnsolve/src" && rm -f ./*.o && make pbnsolve)
fi
if [ ! -x "$peers/picross-solver/build/bin/picross_solver_cli" ]; then
  cmake -S "$peers/picross-solver" -B "$peers/picross-solver/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPICROSS_BUILD_CLI=ON
  cmake --build "$peers/picross-solver/build" --target picross_solver_cli
fi
nonogrid=""
if [ -x "$peers/nonogrid/target/release/nonogrid" ] ||
  (cd "$peers/nonogrid" && cargo build --release 2>/dev/null); then
  nonogrid="--nonogrid $peers/nonogrid/target/release/nonogrid"
else
  echo "nonogrid could not be built (cargo and crates.io needed); left out" >&2
fi

# velmora-check, built for speed.
cmake -S . -B build/bench-peers -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
cmake --build build/bench-peers --target velmora-check

# The survey puzzles in Kyle Keen's format (rows, a blank line, columns,
# runs separated by blanks) as .non files.
survey="$peers/survey-non"
mkdir -p "$survey"
for text in "$peers"/gramcracker/nonograms/survey_by_numbers_dataset/*.txt; do
  [ -f "$text" ] || continue
  name=$(basename "$text" .txt)
  awk 'BEGIN { part = 0 }
       /^[ \t]*$/ { if (part == 0 && n > 0) part = 1; next }
       { gsub(/^[ \t]+|[ \t]+$/, ""); gsub(/[ \t]+/, ","); line[part, count[part]++] = $0; n++ }
       END {
         printf "width %d\nheight %d\n\nrows\n", count[1], count[0]
         for (i = 0; i < count[0]; i++) print line[0, i]
         printf "\ncolumns\n"
         for (i = 0; i < count[1]; i++) print line[1, i]
       }' "$text" >"$survey/$name.non"
done

if [ -z "${PUZZLES:-}" ]; then
  PUZZLES=$(ls "$peers"/nonogram-db/db/*/*.non "$peers"/nonogram-db/db/*/*/*.non \
    "$peers"/picross-solver/inputs/*/*.non "$survey"/*.non 2>/dev/null)
fi
# shellcheck disable=SC2086
python3 scripts/bench_peers.py --velmora build/bench-peers/velmora-check \
  --pbnsolve "$peers/pbnsolve/src/pbnsolve" \
  --picross "$peers/picross-solver/build/bin/picross_solver_cli" $nonogrid \
  --time-limit "$limit" --random "${RANDOM_PUZZLES:-20}" --workdir build/bench-peers \
  --known-unique "$peers/nonogram-db/db" $PUZZLES
