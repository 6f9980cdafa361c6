#!/bin/sh
# Gets Debian's source package of CaDiCaL, the SAT solver velmora-check
# links, with the package manager (apt-get source --download-only), and
# prints the path of its upstream tarball, cadical_1.5.3.orig.tar.gz: the
# Windows build is configured with -DVELMORA_CADICAL_SOURCE=<that path>
# (cmake/CaDiCaL.cmake).
#
#   scripts/cadical-source.sh [VERSION]
#
# VERSION is a Debian version of the source package "cadical"; by default the
# one the Linux build links, that of the installed libcadical-dev
# (dpkg-query -W -f='${source:Version}' libcadical-dev), e.g. 1.5.3-2.
#
# apt fetches it from the package sources this machine is configured with
# (Dir::Etc::SourceList and Dir::Etc::SourceParts, one-line .list and deb822
# .sources files), read as source lines: each "deb" entry becomes a
# "deb-src" entry with the same address, suites, components and options
# (Signed-By among them). They go into an apt state of our own in a
# temporary folder (its own source lists, package lists and cache), so the
# system's apt configuration and its package lists are left as they are,
# and no root is needed. apt checks everything as it always does: the
# Release file's signature against the keys the sources name, the Sources
# index against the Release file, the .dsc and the tarballs against the
# Sources index. Nothing here lets an unsigned or unchecked file through:
# options that would (trusted, allow-insecure, ...) are dropped from the
# copied entries.
#
# The files are kept in build/cadical-source/<version>/ (the .dsc and the
# tarballs): a second run checks the tarball against the kept .dsc and
# fetches nothing. The progress of apt goes to standard error; standard
# output is the tarball's path alone.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
me=cadical-source

if [ $# -gt 1 ]; then
  echo "usage: scripts/cadical-source.sh [VERSION]" >&2
  exit 2
fi
if [ $# -eq 1 ]; then
  version=$1
  package=cadical
else
  if ! dpkg-query -W -f='${Status}' libcadical-dev 2>/dev/null | grep -q "install ok installed"; then
    echo "$me: libcadical-dev is not installed, so the version to fetch is not known:" >&2
    echo "$me: install it (scripts/install-packages.sh libcadical-dev) or name the version (scripts/cadical-source.sh 1.5.3-2)" >&2
    exit 1
  fi
  version=$(dpkg-query -W -f='${source:Version}' libcadical-dev)
  package=$(dpkg-query -W -f='${source:Package}' libcadical-dev)
fi
# The files are named without the epoch.
plain_version=${version#*:}
cache=$repo/build/cadical-source
dest=$cache/$plain_version
dsc_name=${package}_$plain_version.dsc

# The upstream tarball the .dsc in FOLDER names, when it is there with the
# SHA-256 sum the .dsc gives; its path on standard output.
checked_tarball() {
  [ -f "$1/$dsc_name" ] || return 1
  entry=$(awk '/^Checksums-Sha256:/ { in_sums = 1; next }
               /^[^ ]/ { in_sums = 0 }
               in_sums && $3 ~ /\.orig\.tar\./ { print $1 " " $3; exit }' "$1/$dsc_name")
  [ -n "$entry" ] || return 1
  sum=${entry%% *}
  name=${entry#* }
  [ -f "$1/$name" ] || return 1
  echo "$sum  $1/$name" | sha256sum -c --status - || return 1
  echo "$1/$name"
}

if tarball=$(checked_tarball "$dest"); then
  echo "$me: $package $version is already here" >&2
  echo "$tarball"
  exit 0
fi

# apt works in a temporary folder: as root it downloads as its own user
# _apt, who may not reach into the repository's folder.
mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-cadical-source.XXXXXX")
incoming=$cache/.incoming.$$
trap 'rm -rf "$work" "$incoming"' EXIT
mkdir -p "$work/etc/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
: >"$work/etc/sources.list"

# --- Source lines from the machine's own package sources -------------------------
eval "$(apt-config shell system_list Dir::Etc::SourceList/f system_parts Dir::Etc::SourceParts/d)"
system_list=${system_list:-/etc/apt/sources.list}
system_parts=${system_parts:-/etc/apt/sources.list.d}
system_parts=${system_parts%/}

# One-line format: "deb [options] URI SUITE [COMPONENT...]" becomes
# "deb-src [options] URI SUITE [COMPONENT...]"; deb-src lines stay as they are.
one_line_sources() {
  awk '{
         line = $0
         sub(/^[ \t]+/, "", line)
         if (line !~ /^deb(-src)?[ \t]/) next
         sub(/^deb(-src)?/, "deb-src", line)
         # Options that would let unchecked files through are left out.
         if (line ~ /^deb-src[ \t]+\[/) {
           gsub(/[ \t]*(trusted|allow-insecure|allow-weak|allow-downgrade-to-insecure)=[^] \t]*/, "", line)
           sub(/^deb-src[ \t]+\[[ \t]*\][ \t]*/, "deb-src ", line)
         }
         if (!seen[line]++) print line
       }' "$1"
}

# deb822 format: each stanza whose Types has deb or deb-src is written again
# with "Types: deb-src", every other field (Signed-By too, on one line or
# many) as it is.
deb822_sources() {
  awk 'function flush() {
         if (stanza != "" && has_types && !seen[stanza]++) printf "%s\n", stanza
         stanza = ""; has_types = 0; skipping = 0
       }
       /^[ \t]*$/ { flush(); next }
       /^[ \t]/ { if (!skipping) stanza = stanza $0 "\n"; next }
       {
         skipping = 0
         field = tolower($0)
         sub(/:.*/, "", field)
         if (field == "types") {
           value = $0
           sub(/^[^:]*:/, "", value)
           if (value ~ /(^|[ \t])deb(-src)?([ \t]|$)/) { stanza = stanza "Types: deb-src\n"; has_types = 1 }
           skipping = 1
           next
         }
         if (field == "trusted" || field == "allow-insecure" || field == "allow-weak" ||
             field == "allow-downgrade-to-insecure") { skipping = 1; next }
         stanza = stanza $0 "\n"
       }
       END { flush() }' "$1"
}

found=""
if [ -f "$system_list" ]; then
  one_line_sources "$system_list" >>"$work/etc/sources.list"
  found="$found $system_list"
fi
for file in "$system_parts"/*.list "$system_parts"/*.sources; do
  [ -f "$file" ] || continue
  case $file in
    *.list) one_line_sources "$file" >"$work/etc/sources.list.d/$(basename "$file")" ;;
    *.sources) deb822_sources "$file" >"$work/etc/sources.list.d/$(basename "$file")" ;;
  esac
  found="$found $file"
done
if ! grep -q -s -i -E '^(deb-src|types:)' "$work/etc/sources.list" "$work/etc/sources.list.d"/*; then
  echo "$me: this machine's apt configuration names no package sources (looked in:${found:- $system_list $system_parts})" >&2
  exit 1
fi

# --- apt, with a state of its own ------------------------------------------------------
private_apt() {
  apt-get -q \
    -o "Dir::Etc::SourceList=$work/etc/sources.list" \
    -o "Dir::Etc::SourceParts=$work/etc/sources.list.d" \
    -o "Dir::State::Lists=$work/lists" \
    -o "Dir::Cache=$work/cache" \
    -o "Acquire::AllowInsecureRepositories=false" \
    -o "Acquire::AllowDowngradeToInsecureRepositories=false" \
    -o "APT::Get::AllowUnauthenticated=false" \
    "$@"
}
# As root, apt downloads as its own user _apt: that user may write the
# download folder (apt itself sees to its lists and cache folders) and
# reach them.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  chmod 755 "$work"
  chown _apt "$work/download"
fi

echo "$me: fetching Debian's source package $package $version with apt-get, sources:$found" >&2
if ! private_apt update >&2; then
  echo "$me: apt-get update reported errors (above); trying the source package all the same" >&2
fi
if ! (cd "$work/download" && private_apt source --download-only "$package=$version") >&2; then
  echo "$me: apt-get source --download-only $package=$version failed (above)" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then chown -R "$(id -u):$(id -g)" "$work/download"; fi

if ! checked_tarball "$work/download" >/dev/null; then
  echo "$me: apt-get source gave no $dsc_name with its upstream tarball" >&2
  exit 1
fi
# Into the cache folder first (across file systems a copy), then in place
# at once.
rm -rf "$incoming"
mv "$work/download" "$incoming"
rm -rf "$dest"
mv "$incoming" "$dest"
checked_tarball "$dest"
