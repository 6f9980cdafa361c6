#!/bin/sh
# Builds velmora for the browser: the stages, velmora-check and the
# WebAssembly platform side (src/platform/wasm) into one module with
# Debian's emscripten, and around it the static page (web/). The result is
# a folder any static file host can serve, and the same folder as a ZIP:
#
#   build/web/site/                     index.html, style.css, app.js, worker.js,
#                                       velmora-web.js, velmora-web.wasm, icon.svg,
#                                       LICENSE.txt, LICENSE-CaDiCaL.txt
#   build/web/velmora-VERSION-web.zip   the same files under velmora-VERSION-web/
#
# Serve it locally with   python3 -m http.server -d build/web/site   and open
# http://localhost:8000/.
#
# CaDiCaL, the SAT solver of velmora-check, is built from Debian's source
# package, as for the Windows build (scripts/cadical-source.sh fetches it
# with apt-get once and keeps it in build/cadical-source). VELMORA_WEB_SAT=OFF
# builds without it: the same verdicts, more slowly on the hardest puzzles.
#
#   ./scripts/build-web.sh
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
out=$repo/build/web
sat=${VELMORA_WEB_SAT:-ON}

./scripts/install-packages.sh emscripten cmake ninja-build
# Debian's emscripten finds its JavaScript helpers (acorn) only here.
NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export NODE_PATH

cadical=""
if [ "$sat" = ON ]; then
  cadical=$(./scripts/cadical-source.sh)
fi

mkdir -p "$out"
emcmake cmake -S . -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF \
  -DVELMORA_SAT="$sat" -DVELMORA_CADICAL_SOURCE="$cadical" >"$out/configure.log" 2>&1 ||
  { cat "$out/configure.log" >&2; exit 1; }
cmake --build "$out/wasm" --target velmora-web -j "${VELMORA_JOBS:-2}"

version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp web/index.html web/style.css web/app.js web/worker.js "$site/"
cp "$out/wasm/velmora-web.js" "$out/wasm/velmora-web.wasm" "$site/"
cp packaging/icons/velmora.svg "$site/icon.svg"
# The tab's icon is in the page itself: a browser asks for a linked icon
# whenever it likes, even after the page has loaded.
icon=$(base64 -w 0 packaging/icons/velmora.svg)
sed -i "s|<link rel=\"icon\" href=\"icon.svg\"|<link rel=\"icon\" href=\"data:image/svg+xml;base64,$icon\"|" "$site/index.html"
cp LICENSE "$site/LICENSE.txt"
if [ "$sat" = ON ]; then
  cp "$out/wasm/cadical/cadical-rel-1.5.3/LICENSE" "$site/LICENSE-CaDiCaL.txt"
else
  sed -i 's| <span lang="en">the SAT solver CaDiCaL</span>: <a href="LICENSE-CaDiCaL.txt">MIT</a>.|.|' \
    "$site/index.html"
fi

# The release's ZIP of the site: one top folder, as the other archives have.
zip=$out/velmora-$version-web.zip
stage=$out/zip/velmora-$version-web
rm -rf "$out/zip" "$zip"
mkdir -p "$stage"
cp "$site"/* "$stage/"
(cd "$out/zip" && cmake -E tar cf "$zip" --format=zip "velmora-$version-web")
rm -rf "$out/zip"
echo "build-web: the site is in $site; the ZIP is $zip"
