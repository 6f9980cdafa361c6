#!/bin/sh
# Builds the repair benchmark's corpus (scripts/repair_corpus.py says what
# it holds and where each picture comes from): pictures that are not fair
# puzzles, from public puzzle collections and from
# scripts/make_repair_drawings.py. scripts/bench-repair.sh measures the
# repair on it.
#
# The collections are read from snapshots of public GitHub repositories,
# bare git folders MIRRORS/OWNER+NAME/repo (default MIRRORS=$HOME/.cache/velmora-mirrors;
# `git clone --mirror URL MIRRORS/OWNER+NAME/repo` makes one):
#   mikix/nonogram-db            https://github.com/mikix/nonogram-db
#     db/**/*.non; CC BY 3.0 and the licences its folders' READMEs give
#   pierre-dejoue/picross-solver https://github.com/pierre-dejoue/picross-solver
#     inputs/ (webpbn survey, nonograms.org, jwilk, qnonograms, Picross DS
#     puzzles, raw pictures); MIT, the puzzles their designers' copyright
#   gkikola/nonny                https://github.com/gkikola/nonny
#     data/puzzles/ (the Nonny game's puzzles); GPL-3.0
#   danioellay/gramcracker       https://github.com/danioellay/gramcracker
#     nonograms/ (survey puzzles, Kyle Keen's format); no licence stated
#   KDE/picmi                    https://github.com/KDE/picmi
#     levels/ (the Picmi game's level packs, XML and XPM); GPL-2.0-or-later
#   racket/games                 https://github.com/racket/games
#     paint-by-numbers/problems/ (Hattori's and the Kajitani site's puzzles);
#     Apache-2.0 or MIT, the puzzles their designers' copyright
# Nothing of them is copied into this repository: the corpus lies outside
# it (default CORPUS=$HOME/.cache/velmora-repair-corpus), with a README.txt naming the
# source and licence of each picture (and manifest.tsv, one line each).
#
# Usage: scripts/repair-corpus.sh [--only collections|generated] [--count N]
#   environment: CORPUS, MIRRORS, BUILD (the build folder, default
#   build/bench-repair: velmora-check and bench/ClueSolutions are built there)
set -eu
cd "$(dirname "$0")/.."
corpus=${CORPUS:-$HOME/.cache/velmora-repair-corpus}
mirrors=${MIRRORS:-$HOME/.cache/velmora-mirrors}
build=${BUILD:-build/bench-repair}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SAT=ON -DVELMORA_TESTS=OFF \
  -DVELMORA_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target velmora-check ClueSolutions

python3 scripts/repair_corpus.py --corpus "$corpus" --mirrors "$mirrors" --check "$build/velmora-check" \
  --solutions "$build/bench/ClueSolutions" --work "$build/repair-corpus" "$@"
