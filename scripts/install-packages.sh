#!/bin/sh
# Installs those of the named Debian packages that are missing, with
# apt-get: directly as root, through sudo as anybody else. Says what it
# installs before it does; does nothing when all are there.
#   scripts/install-packages.sh PACKAGE...
set -eu
missing=""
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "install-packages: these Debian packages are missing:$missing" >&2
  echo "install-packages: run this script as root, or install sudo, or install them yourself" >&2
  exit 1
fi
echo "install-packages: installing the missing Debian packages:$missing${sudo:+ (through sudo, which may ask for your password)}"
$sudo apt-get update
# shellcheck disable=SC2086 # one word per package
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
