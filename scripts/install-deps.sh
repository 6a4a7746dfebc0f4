#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (run as root,
# or with sudo available). Does nothing when everything is already there.
set -euo pipefail
# x11-utils: xwininfo, which scripts/run-lx.sh uses to see the main window.
# python3: scripts/make-images.py (the toolbar images) and the help file's context map;
# fp-utils: chmcmd, which compiles the help file; p7zip-full: 7z, which the help test
# reads it with.
pkgs="cmake make googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 fonts-wine xvfb x11-utils python3 fp-utils p7zip-full"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing
