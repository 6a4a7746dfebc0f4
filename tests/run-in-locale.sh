#!/bin/sh
# Runs a test program under another user locale. Wine takes the locale from LC_ALL at
# each process start and writes its formats into the prefix's registry, which every
# other process of that prefix then reads: a second locale in the shared prefix would
# change the formats under the tests running beside it. So this run gets a copy of the
# prefix and its own wine server, both its own.
# Usage: run-in-locale.sh LOCALE PREFIX-COPY PROGRAM [ARGS...]   (WINEPREFIX: the source)
set -eu
locale=$1
copy=$2
shift 2
src=${WINEPREFIX:?WINEPREFIX must name the prepared prefix}
if [ ! -f "$copy/.lx-ready" ]; then
    rm -rf "$copy"
    cp -a "$src" "$copy"
fi
export WINEPREFIX="$copy" LC_ALL="$locale" WINEDEBUG=-all
wineserver -p || true   # one left by an interrupted run is used as it is
wine wineboot </dev/null >/dev/null 2>&1 || true
set +e
wine "$@"
rc=$?
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
exit $rc
