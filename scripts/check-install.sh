#!/bin/sh
# Installs velmora into a temporary folder (cmake --install with DESTDIR) and
# makes the .deb and .tar.gz packages (cpack), then checks what they hold:
# the program in its own folder with the links to it, the checker, the
# settings file and its link, the manual pages, the desktop entry, the icons,
# the read-me, the license and the example settings file; the settings file's
# bytes, that the installed program gives the same page with it as without
# it, that an edit to it changes the page and that a removed one counts as
# none; that the manual pages render without a warning; that the desktop
# entry's name shows dialogs. The .deb is checked with lintian (no error and
# no warning), unpacked into a scratch root and run there; as root, it is
# also installed with apt as a headless user would (no recommended
# packages), its manual pages read with man, its settings file edited and
# kept over a reinstall, and purged again, leaving nothing behind.
#   ./scripts/check-install.sh [BUILD-FOLDER]    (default: build/install-check)
set -eu
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=${1:-build/install-check}

./scripts/install-packages.sh desktop-file-utils dpkg-dev lintian libcadical-dev man-db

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

# Everything but folders under a tree, a link as "PATH -> TARGET".
tree_list() { (cd "$1" && find . ! -type d -printf '%P\n' | while read -r path; do
  if [ -L "$path" ]; then echo "$path -> $(readlink "$path")"; else echo "$path"; fi
done | LC_ALL=C sort); }
same_tree() {  # same_tree FOLDER EXPECTED: the tree holds what EXPECTED lists, and nothing else
  tree_list "$1" >"$work/tree.actual"
  echo "$2" | LC_ALL=C sort >"$work/tree.expected"
  diff "$work/tree.expected" "$work/tree.actual"
}

# Under the prefix, for cmake --install and the .tar.gz.
expected_files="bin/velmora -> ../libexec/velmora/velmora
bin/velmora-check
bin/velmora-desktop -> ../libexec/velmora/velmora
etc/velmora/velmora.ini
libexec/velmora/velmora
libexec/velmora/velmora.ini -> ../../etc/velmora/velmora.ini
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
share/icons/hicolor/scalable/apps/velmora.svg
share/man/man1/velmora-check.1.gz
share/man/man1/velmora-desktop.1.gz -> velmora.1.gz
share/man/man1/velmora.1.gz"
# The .deb: the same under /usr, but the settings file in /etc, reached by an
# absolute link from /usr (a link between two top folders is absolute).
expected_deb_files=$(echo "$expected_files" | sed -e '/^etc\//!s|^|usr/|' \
  -e 's| -> \.\./\.\./etc/velmora/velmora\.ini$| -> /etc/velmora/velmora.ini|')

# A stand-in for zenity: it records its arguments, one per line.
mkdir -p "$work/dialog-tools"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/zenity.args"\n' "$work" >"$work/dialog-tools/zenity"
chmod 755 "$work/dialog-tools/zenity"
dialog_shown_by() {  # dialog_shown_by PROGRAM: the no-file message in a box, with no variable set
  rm -f "$work/zenity.args"
  status=0
  env -u VELMORA_DIALOGS PATH="$work/dialog-tools" "$1" </dev/null 2>/dev/null || status=$?
  [ "$status" -eq 1 ] && grep -qx -- '--text=ファイルをドラッグしてください' "$work/zenity.args"
}
no_dialog_from() {
  rm -f "$work/zenity.args"
  status=0
  env -u VELMORA_DIALOGS PATH="$work/dialog-tools" "$1" </dev/null 2>/dev/null || status=$?
  [ "$status" -eq 1 ] && [ ! -e "$work/zenity.args" ]
}

# A rendered manual page as one line: the lines joined, words broken by
# hyphenation (with U+2010) made whole, runs of blanks made one.
one_line() { tr '\n' ' ' | sed 's/‐ *//g; s/  */ /g'; }
# A manual page renders without a warning, as lintian reads it.
renders_cleanly() {  # renders_cleanly PAGE TEXT...: and the page holds each TEXT
  rendered=$1
  shift
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$rendered" >"$work/page.txt" 2>"$work/page.err" ||
    { cat "$work/page.err"; return 1; }
  [ ! -s "$work/page.err" ] || { cat "$work/page.err"; return 1; }
  one_line <"$work/page.txt" >"$work/page.line"
  for text in "$@"; do grep -qF -- "$text" "$work/page.line" || { echo "no \"$text\" in the page"; return 1; }; done
}

# --- cmake --install ------------------------------------------------------------
DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
root=$work/root/usr/local
check "cmake --install puts exactly the listed files and links under the prefix" \
  same_tree "$work/root" "$(echo "$expected_files" | sed 's|^|usr/local/|')"
check "the program is executable, through bin/velmora and bin/velmora-desktop too" \
  sh -c "test -x '$root/libexec/velmora/velmora' && test -x '$root/bin/velmora' && test -x '$root/bin/velmora-desktop'"
check "velmora-check is executable" test -x "$root/bin/velmora-check"
check "the desktop entry is valid" desktop-file-validate "$root/share/applications/velmora.desktop"
check "the desktop entry starts velmora-desktop on the dropped file" \
  grep -qx 'Exec=velmora-desktop %f' "$root/share/applications/velmora.desktop"
check "the desktop entry tries velmora-desktop" grep -qx 'TryExec=velmora-desktop' "$root/share/applications/velmora.desktop"
check "the desktop entry takes BMP files" \
  grep -qx 'MimeType=image/bmp;image/x-bmp;image/x-ms-bmp;' "$root/share/applications/velmora.desktop"
check "the desktop entry needs no terminal" grep -qx 'Terminal=false' "$root/share/applications/velmora.desktop"
check "the license is the project's" cmp "$root/share/doc/velmora/LICENSE" LICENSE
check "the read-me is the project's" cmp "$root/share/doc/velmora/README.md" README.md
png_of_size() { [ "$(head -c 24 "$1" | tail -c 8 | od -An -tx1 | tr -d ' \n')" = "$2" ]; }
check "the 48-pixel icon is a 48 × 48 PNG" png_of_size "$root/share/icons/hicolor/48x48/apps/velmora.png" 0000003000000030
check "the 256-pixel icon is a 256 × 256 PNG" png_of_size "$root/share/icons/hicolor/256x256/apps/velmora.png" 0000010000000100

# --- The manual pages ----------------------------------------------------------------
for page in velmora.1 velmora-check.1; do
  check "man -l renders docs/man/$page without a warning" renders_cleanly "docs/man/$page" NAME
  check "the installed $page.gz is docs/man/$page compressed with gzip -9n" \
    sh -c "gzip -9nc 'docs/man/$page' | cmp - '$root/share/man/man1/$page.gz'"
done
check "velmora's installed page renders, with both messages and the settings file" \
  renders_cleanly "$root/share/man/man1/velmora.1.gz" "velmora, velmora-desktop" \
  ファイルをドラッグしてください BMPファイルが正しく読みこめません /etc/velmora/velmora.ini EXIT STATUS
check "velmora-check's installed page renders, with its options and exit statuses" \
  renders_cleanly "$root/share/man/man1/velmora-check.1.gz" --time-limit --either-time --non --repair --line \
  --version --help "EXIT STATUS" "no solution: the clues contradict each other"
check "velmora-desktop's page is velmora's" renders_cleanly "$root/share/man/man1/velmora-desktop.1.gz" "velmora-desktop"
whatis_entries() {
  [ "$(lexgrog "$root/share/man/man1/velmora.1.gz" | sed 's/^[^:]*: //')" = '"velmora - turn a BMP picture into a nonogram puzzle page"
"velmora-desktop - turn a BMP picture into a nonogram puzzle page"' ] &&
    lexgrog "$root/share/man/man1/velmora-check.1.gz" | grep -q '"velmora-check - '
}
check "apropos finds velmora, velmora-desktop and velmora-check by their pages" whatis_entries

# --- The settings file -------------------------------------------------------------
settings=$root/etc/velmora/velmora.ini
example=$root/share/doc/velmora/velmora.ini.example
sed 's/$/\r/' packaging/velmora.ini.in | iconv -f UTF-8 -t CP932 >"$work/expected.ini"
check "the settings file is the example: its source in code page 932 with CR LF" cmp "$settings" "$work/expected.ini"
check "the documentation keeps the same example" cmp "$example" "$work/expected.ini"
check "the settings file reads back as code page 932" iconv -f CP932 -t UTF-8 "$settings"
no_bare_line_feed() { [ "$(wc -l <"$1")" -gt 0 ] && [ "$(grep -c "$(printf '\r')\$" "$1")" -eq "$(wc -l <"$1")" ]; }
check "every line of the settings file ends in CR LF" no_bare_line_feed "$settings"
keys_at_defaults() {
  tr -d '\r' <"$1" | grep -v '^;' | grep -v '^$' >"$work/keys"
  printf '%s\n' '[Settings]' 'SplitRowChar=" "' 'SplitColChar=<BR>' 'EmptyColor=#FFFFFF' 'FillColor=#000000' \
    'CellSize=14' 'BorderStyle=border=1' | cmp - "$work/keys"
}
check "the settings file sets the six keys to their defaults, all else comments" keys_at_defaults "$settings"
check "the settings file is readable by all and writable by its owner alone" \
  test "$(stat -c %a "$settings")" = 644

# pages_with NAME PROGRAM: converts both examples with PROGRAM; pages go to pages-NAME.
pages_with() {
  mkdir -p "$work/pages-$1"
  for picture in examples/*.bmp; do
    name=$(basename "$picture" .bmp)
    cp "$picture" "$work/pages-$1/$name.bmp"
    "$2" "$work/pages-$1/$name.bmp" || return 1
    rm "$work/pages-$1/$name.bmp"
  done
}
# The rule itself, with copies of the program: a settings file beside it
# shapes the page.
mkdir -p "$work/run/plain" "$work/run/example" "$work/run/changed"
for folder in plain example changed; do cp "$root/libexec/velmora/velmora" "$work/run/$folder/velmora"; done
cp "$example" "$work/run/example/velmora.ini"
sed 's/^FillColor=#000000/FillColor=#FF0000/' "$example" >"$work/run/changed/velmora.ini"
check "the installed program converts the examples" pages_with plain "$work/run/plain/velmora"
pages_with example "$work/run/example/velmora"
pages_with changed "$work/run/changed/velmora"
check "with the example settings beside it, the pages are the same as without" diff -r "$work/pages-plain" "$work/pages-example"
changed_fill() { changed_fill_at "$work/pages-$1/heart.html"; }
changed_fill_at() { grep -q 'bgcolor="#FF0000"' "$1" && ! grep -q 'bgcolor="#000000"' "$1"; }
check "a value changed in the example shapes the page" changed_fill changed
# The installed layout: bin/velmora, a link to the program, which reads the
# settings file in etc through the link beside itself.
check "bin/velmora converts the examples" pages_with installed "$root/bin/velmora"
check "with the installed settings file, the pages are the same as without" diff -r "$work/pages-plain" "$work/pages-installed"
sed -i 's/^FillColor=#000000/FillColor=#FF0000/' "$settings"
pages_with edited "$root/bin/velmora"
check "an edit to etc/velmora/velmora.ini shapes the page" changed_fill edited
DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local >/dev/null
check "installing again keeps the edited settings file" grep -q '^FillColor=#FF0000' "$settings"
rm "$settings"
pages_with removed "$root/bin/velmora"
check "with the settings file removed (its link leads nowhere), the pages are the defaults" \
  diff -r "$work/pages-plain" "$work/pages-removed"

# --- The dialogs ---------------------------------------------------------------------
check "started as velmora-desktop, the program shows its message in a dialog box" dialog_shown_by "$root/bin/velmora-desktop"
check "started as velmora, it shows none" no_dialog_from "$root/bin/velmora"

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
mkdir -p "$work/unpacked" && tar -xzf "$archive" -C "$work/unpacked"
check "the package holds exactly the listed files and links in one top folder" \
  same_tree "$work/unpacked" "$(echo "$expected_files" | sed "s|^|velmora-$version-Linux/|")"
unpacked_program() {
  cp examples/heart.bmp "$work/unpacked/heart.bmp" &&
    "$work/unpacked/velmora-$version-Linux/bin/velmora" "$work/unpacked/heart.bmp" &&
    cmp "$work/unpacked/heart.html" "$work/pages-plain/heart.html"
}
check "the packaged program converts a picture" unpacked_program
unpacked_settings() {
  sed -i 's/^FillColor=#000000/FillColor=#FF0000/' "$work/unpacked/velmora-$version-Linux/etc/velmora/velmora.ini" &&
    "$work/unpacked/velmora-$version-Linux/bin/velmora" "$work/unpacked/heart.bmp" &&
    grep -q 'bgcolor="#FF0000"' "$work/unpacked/heart.html"
}
check "the packaged program reads the settings file in the package's own etc folder" unpacked_settings

# --- The Debian package ----------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null 2>&1)
deb=$work/deb/velmora_${version}_$(dpkg --print-architecture).deb
check "cpack makes $(basename "$deb")" test -f "$deb"
dpkg-deb -x "$deb" "$work/deb-root"
check "the .deb installs exactly the listed files under /usr, and the settings file in /etc" \
  same_tree "$work/deb-root" "$expected_deb_files"
deb_depends() {
  depends=$(dpkg-deb --field "$deb" Depends) &&
    echo "$depends" | grep -q 'libc6 (>=' && echo "$depends" | grep -q 'libstdc++6 (>='
}
check "the .deb declares the libraries it links to" deb_depends
check "the .deb has a synopsis and a description" sh -c "dpkg-deb --field '$deb' Description | sed -n 2p | grep -q velmora"
check "the .deb lists /etc/velmora/velmora.ini as its one configuration file" \
  sh -c "test \"\$(dpkg-deb --info '$deb' conffiles)\" = /etc/velmora/velmora.ini"
lintian_clean() {
  lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1
  status=$?
  cat "$work/lintian"
  [ "$status" -eq 0 ] && ! grep -q '^[EW]: ' "$work/lintian"
}
check "lintian finds no error and no warning in the .deb" lintian_clean
deb_program() {
  cp examples/heart.bmp "$work/deb-root/heart.bmp" &&
    "$work/deb-root/usr/bin/velmora" "$work/deb-root/heart.bmp" &&
    cmp "$work/deb-root/heart.html" "$work/pages-plain/heart.html" &&
    "$work/deb-root/usr/bin/velmora-check" "$work/deb-root/heart.bmp" >/dev/null
}
check "the .deb's programs run from a scratch root" deb_program

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "install ok installed"; then
  # Debian's container images tell dpkg not to unpack manual pages
  # (path-exclude in /etc/dpkg/dpkg.cfg.d). On such a system velmora's
  # pages are installed with the exclusion lifted for them alone, and the
  # script says so; on any other, dpkg is left as it is.
  man_include=""
  if grep -rqsE '^[[:space:]]*path-exclude[[:space:]=]+/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
    echo "# dpkg excludes /usr/share/man here (/etc/dpkg/dpkg.cfg.d): velmora's manual pages are installed with --path-include"
    man_include='/usr/share/man/man1/velmora*'
  fi
  apt_get() {
    if [ -n "$man_include" ]; then
      DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Options::=--path-include=$man_include" "$@" </dev/null
    else
      DEBIAN_FRONTEND=noninteractive apt-get "$@" </dev/null
    fi
  }
  cp "$deb" "$work/velmora.deb"
  mkdir -p "$work/apt-pics"
  apt_page() { cp examples/heart.bmp "$work/apt-pics/heart.bmp" && /usr/bin/velmora "$work/apt-pics/heart.bmp"; }
  installed_packages() { dpkg-query -W -f='${Package} ${Status}\n' | sed -n 's/ install ok installed$//p' | LC_ALL=C sort; }
  installed_packages >"$work/packages.before"
  installed_with_apt() {
    apt_get install -y --no-install-recommends "$work/velmora.deb" &&
      apt_page && cmp "$work/apt-pics/heart.html" "$work/pages-plain/heart.html"
  }
  check "apt install --no-install-recommends ./$(basename "$deb") gives a working velmora in /usr/bin" installed_with_apt
  installed_packages >"$work/packages.after"
  check "apt installed velmora alone: no recommended dialog tool came with it" \
    sh -c "LC_ALL=C comm -13 '$work/packages.before' '$work/packages.after' | grep -qx velmora &&
           test \"\$(LC_ALL=C comm -13 '$work/packages.before' '$work/packages.after' | wc -l)\" -eq 1"
  check "dpkg knows /etc/velmora/velmora.ini as a configuration file" \
    sh -c "dpkg-query -W -f='\${Conffiles}' velmora | grep -q '^ /etc/velmora/velmora.ini [0-9a-f]\{32\}\$'"
  man_shows() {  # man_shows NAME PAGE TEXT: `man NAME` shows the installed PAGE, which holds TEXT
    [ "$(man -w "$1")" = "/usr/share/man/man1/$2" ] || { echo "man -w $1: $(man -w "$1" 2>&1)"; return 1; }
    MANPAGER=cat MANWIDTH=80 man "$1" >"$work/man.txt" || return 1
    one_line <"$work/man.txt" | grep -qF -- "$3" || { echo "man $1:"; cat "$work/man.txt"; return 1; }
  }
  man_pages() {
    man_shows velmora-check velmora-check.1.gz 'velmora-check - tell whether a picture makes a nonogram' &&
      man_shows velmora velmora.1.gz 'velmora, velmora-desktop - turn a BMP picture' &&
      man_shows velmora-desktop velmora.1.gz 'velmora, velmora-desktop - turn a BMP picture'
  }
  check "man velmora-check, man velmora and man velmora-desktop show the installed pages" man_pages
  check "the desktop entry's velmora-desktop shows its message in a dialog box" dialog_shown_by /usr/bin/velmora-desktop
  check "velmora from a terminal shows none" no_dialog_from /usr/bin/velmora
  edited_settings() {
    sed -i 's/^FillColor=#000000/FillColor=#FF0000/' /etc/velmora/velmora.ini && apt_page && changed_fill_at "$work/apt-pics/heart.html"
  }
  check "an edit to /etc/velmora/velmora.ini shapes the page" edited_settings
  kept_over_reinstall() {
    apt_get install -y --reinstall --no-install-recommends "$work/velmora.deb" &&
      grep -q '^FillColor=#FF0000' /etc/velmora/velmora.ini && [ ! -e /etc/velmora/velmora.ini.dpkg-new ]
  }
  check "dpkg keeps the edit when the package is installed again" kept_over_reinstall
  removed_settings() {
    mv /etc/velmora/velmora.ini "$work/velmora.ini.kept" && apt_page &&
      cmp "$work/apt-pics/heart.html" "$work/pages-plain/heart.html" && mv "$work/velmora.ini.kept" /etc/velmora/velmora.ini
  }
  check "with /etc/velmora/velmora.ini removed, the page takes the defaults" removed_settings
  purged() {
    apt_get purge -y velmora &&
      ! dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -q "ok installed" &&
      for path in $(echo "$expected_deb_files" | sed 's/ -> .*//') etc/velmora usr/libexec/velmora usr/share/doc/velmora; do
        if [ -e "/$path" ] || [ -L "/$path" ]; then echo "left behind: /$path"; return 1; fi
      done &&
      [ -z "$(find /etc /usr /var/lib/dpkg/info -path /usr/local -prune -o -name '*velmora*' -print 2>/dev/null)" ] &&
      ! dpkg -S velmora >/dev/null 2>&1
  }
  check "apt purge velmora leaves no file of the package, /etc/velmora included" purged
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
