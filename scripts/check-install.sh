#!/bin/sh
# Installs velmora into a temporary folder (cmake --install with DESTDIR) and
# makes the .deb and .tar.gz packages (cpack), then checks what they hold:
# the program, the desktop entry, the icons, the read-me, the license and the
# example settings file, that file's bytes, and that the installed program
# gives the same page with the example settings as without them. The .deb is
# checked with lintian, unpacked into a scratch root and run there; as root,
# it is also installed with apt, run, and removed again.
#   ./scripts/check-install.sh [BUILD-FOLDER]    (default: build/install-check)
set -eu
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=${1:-build/install-check}

./scripts/install-packages.sh desktop-file-utils dpkg-dev lintian libcadical-dev

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_SAT=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok - $1"; }
fail() { failed=$((failed + 1)); echo "not ok - $1"; }
check() {  # check NAME COMMAND...
  check_name=$1
  shift
  if "$@" >"$work/out" 2>&1; then pass "$check_name"; else fail "$check_name"; sed 's/^/    /' "$work/out"; fi
}

expected_files="bin/velmora
bin/velmora-check
share/applications/velmora.desktop
share/doc/velmora/LICENSE
share/doc/velmora/README.md
share/doc/velmora/changelog.gz
share/doc/velmora/copyright
share/doc/velmora/docs/images/cat.png
share/doc/velmora/docs/images/puzzle.png
share/doc/velmora/velmora.ini.example
share/icons/hicolor/128x128/apps/velmora.png
share/icons/hicolor/16x16/apps/velmora.png
share/icons/hicolor/256x256/apps/velmora.png
share/icons/hicolor/32x32/apps/velmora.png
share/icons/hicolor/48x48/apps/velmora.png
share/icons/hicolor/scalable/apps/velmora.svg"

# --- cmake --install ------------------------------------------------------------
DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
root=$work/root/usr/local
same_list() { [ "$(cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" = "$expected_files" ]; }
check "cmake --install puts exactly the listed files under the prefix" same_list "$root"
check "the program is executable" test -x "$root/bin/velmora"
check "the desktop entry is valid" desktop-file-validate "$root/share/applications/velmora.desktop"
check "the desktop entry starts velmora with dialogs on the dropped file" \
  grep -qx 'Exec=env VELMORA_DIALOGS=1 velmora %f' "$root/share/applications/velmora.desktop"
check "the desktop entry takes BMP files" \
  grep -qx 'MimeType=image/bmp;image/x-bmp;image/x-ms-bmp;' "$root/share/applications/velmora.desktop"
check "the desktop entry needs no terminal" grep -qx 'Terminal=false' "$root/share/applications/velmora.desktop"
check "the license is the project's" cmp "$root/share/doc/velmora/LICENSE" LICENSE
check "the read-me is the project's" cmp "$root/share/doc/velmora/README.md" README.md
png_of_size() { [ "$(head -c 24 "$1" | tail -c 8 | od -An -tx1 | tr -d ' \n')" = "$2" ]; }
check "the 48-pixel icon is a 48 × 48 PNG" png_of_size "$root/share/icons/hicolor/48x48/apps/velmora.png" 0000003000000030
check "the 256-pixel icon is a 256 × 256 PNG" png_of_size "$root/share/icons/hicolor/256x256/apps/velmora.png" 0000010000000100

# --- The example settings file -----------------------------------------------------
example=$root/share/doc/velmora/velmora.ini.example
sed 's/$/\r/' packaging/velmora.ini.in | iconv -f UTF-8 -t CP932 >"$work/expected.ini"
check "the example settings file is its source in code page 932 with CR LF" cmp "$example" "$work/expected.ini"
check "the example settings file reads back as code page 932" iconv -f CP932 -t UTF-8 "$example"
no_bare_line_feed() { [ "$(wc -l <"$1")" -gt 0 ] && [ "$(grep -c "$(printf '\r')\$" "$1")" -eq "$(wc -l <"$1")" ]; }
check "every line of the example ends in CR LF" no_bare_line_feed "$example"
keys_at_defaults() {
  tr -d '\r' <"$1" | grep -v '^;' | grep -v '^$' >"$work/keys"
  printf '%s\n' '[Settings]' 'SplitRowChar=" "' 'SplitColChar=<BR>' 'EmptyColor=#FFFFFF' 'FillColor=#000000' \
    'CellSize=14' 'BorderStyle=border=1' | cmp - "$work/keys"
}
check "the example sets the six keys to their defaults, all else comments" keys_at_defaults "$example"

mkdir -p "$work/run/plain" "$work/run/example" "$work/run/changed" "$work/pics"
for folder in plain example changed; do cp "$root/bin/velmora" "$work/run/$folder/velmora"; done
cp "$example" "$work/run/example/velmora.ini"
sed 's/^FillColor=#000000/FillColor=#FF0000/' "$example" >"$work/run/changed/velmora.ini"
pages_with() {  # converts both examples with the program in run/$1; pages go to pages-$1
  mkdir -p "$work/pages-$1"
  for picture in examples/*.bmp; do
    name=$(basename "$picture" .bmp)
    cp "$picture" "$work/pages-$1/$name.bmp"
    "$work/run/$1/velmora" "$work/pages-$1/$name.bmp" || return 1
    rm "$work/pages-$1/$name.bmp"
  done
}
check "the installed program converts the examples" pages_with plain
pages_with example
pages_with changed
check "with the example settings beside it, the pages are the same as without" diff -r "$work/pages-plain" "$work/pages-example"
changed_fill() { grep -q 'bgcolor="#FF0000"' "$work/pages-changed/heart.html" && ! grep -q 'bgcolor="#000000"' "$work/pages-changed/heart.html"; }
check "a value changed in the example shapes the page" changed_fill

# --- The Windows read-me -------------------------------------------------------------
utf8_with_bom_crlf() {
  [ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' \n')" = efbbbf ] &&
    iconv -f UTF-8 -t UTF-8 "$1" >/dev/null &&
    [ "$(grep -c "$(printf '\r')\$" "$1")" -eq "$(wc -l <"$1")" ]
}
check "the Windows read-me is UTF-8 with a byte-order mark and CR LF" utf8_with_bom_crlf packaging/README-windows.txt

# --- cpack ---------------------------------------------------------------------------
(cd "$build" && cpack -G TGZ -B "$work/package" >/dev/null)
version=$(sed -n 's/^project(velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
archive=$work/package/velmora-$version-Linux.tar.gz
check "cpack makes velmora-$version-Linux.tar.gz" test -f "$archive"
archive_list() {
  [ "$(tar -tzf "$archive" | grep -v '/$' | sed "s|^velmora-$version-Linux/||" | LC_ALL=C sort)" = "$expected_files" ]
}
check "the package holds exactly the listed files in one top folder" archive_list
unpacked_program() {
  mkdir -p "$work/unpacked" && tar -xzf "$archive" -C "$work/unpacked" &&
    cp examples/heart.bmp "$work/unpacked/heart.bmp" &&
    "$work/unpacked/velmora-$version-Linux/bin/velmora" "$work/unpacked/heart.bmp" &&
    cmp "$work/unpacked/heart.html" "$work/pages-plain/heart.html"
}
check "the packaged program converts a picture" unpacked_program

# --- The Debian package ----------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>&1)
deb=$work/deb/velmora_${version}_$(dpkg --print-architecture).deb
check "cpack makes $(basename "$deb")" test -f "$deb"
deb_list() {
  [ "$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort)" = "$expected_files" ]
}
check "the .deb installs exactly the listed files under /usr" deb_list
deb_depends() {
  depends=$(dpkg-deb --field "$deb" Depends) &&
    echo "$depends" | grep -q 'libc6 (>=' && echo "$depends" | grep -q 'libstdc++6 (>='
}
check "the .deb declares the libraries it links to" deb_depends
check "the .deb has a synopsis and a description" sh -c "dpkg-deb --field '$deb' Description | sed -n 2p | grep -q velmora"
# Warnings (no manual page, env in the desktop entry's command) are not errors.
check "lintian finds no error in the .deb" lintian --fail-on error "$deb"
deb_program() {
  dpkg-deb -x "$deb" "$work/deb-root" &&
    cp examples/heart.bmp "$work/deb-root/heart.bmp" &&
    "$work/deb-root/usr/bin/velmora" "$work/deb-root/heart.bmp" &&
    cmp "$work/deb-root/heart.html" "$work/pages-plain/heart.html" &&
    "$work/deb-root/usr/bin/velmora-check" "$work/deb-root/heart.bmp" >/dev/null
}
check "the .deb's programs run from a scratch root" deb_program
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; then
  installed_with_apt() {
    cp "$deb" "$work/velmora.deb" &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$work/velmora.deb" &&
      mkdir -p "$work/apt-pics" && cp examples/heart.bmp "$work/apt-pics/heart.bmp" &&
      /usr/bin/velmora "$work/apt-pics/heart.bmp" && cmp "$work/apt-pics/heart.html" "$work/pages-plain/heart.html"
  }
  check "apt install ./$(basename "$deb") gives a working velmora in /usr/bin" installed_with_apt
  removed_cleanly() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y velmora &&
      ! dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed" &&
      for file in $expected_files; do [ ! -e "/usr/$file" ] || return 1; done
  }
  check "apt purge velmora removes every file it installed" removed_cleanly
else
  echo "# not root, or velmora already installed here: the .deb is not installed with apt"
fi

# --- The Windows ZIP, where the MinGW-w64 cross compiler is installed ---------------------
if command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1; then
  windows_build=$build-windows
  # CaDiCaL's source for the Windows build, from Debian's source package (kept in build/cadical-source).
  cadical_source=$(./scripts/cadical-source.sh)
  cmake -S . -B "$windows_build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_SAT=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DVELMORA_CADICAL_SOURCE="$cadical_source" >/dev/null
  cmake --build "$windows_build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
  (cd "$windows_build" && cpack -B "$work/windows" >/dev/null)
  zip=$work/windows/velmora-$version-win64.zip
  zip_list() {
    [ "$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")" = \
      "$(for file in LICENSE-CaDiCaL.txt LICENSE.txt README.txt velmora-check.exe velmora.exe velmora.ini; do
           echo "velmora-$version-win64/$file"; done)" ]
  }
  check "cpack makes velmora-$version-win64.zip with velmora.exe, velmora-check.exe, velmora.ini, README.txt, LICENSE.txt, LICENSE-CaDiCaL.txt" zip_list
  zip_member() {
    python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
      "$zip" "velmora-$version-win64/$1"
  }
  zip_member velmora.ini >"$work/windows.ini" || true
  zip_member README.txt >"$work/windows-readme.txt" || true
  check "the ZIP's velmora.ini is the example settings file" cmp "$work/windows.ini" "$work/expected.ini"
  check "the ZIP's README.txt is packaging/README-windows.txt" cmp "$work/windows-readme.txt" packaging/README-windows.txt
else
  echo "# no MinGW-w64 cross compiler: the Windows ZIP is not checked"
fi

cd "$source_dir"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
