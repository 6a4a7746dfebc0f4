#!/usr/bin/env bash
# The built program as a user starts it: a Touch run with a time from the command line
# over a folder tree, which must end by itself (no dialog may ask: the time was given),
# then an unattended search whose report is checked.
# Usage: tests/lx64-touch-run.sh <lx64.exe> <work folder>; Wine set up by the caller.
set -euo pipefail
exe=$1
work=$2
rm -rf "$work"
mkdir -p "$work/sub"
printf 'a fox\r\n' >"$work/a.txt"
printf 'b fox\r\n' >"$work/sub/b.txt"
printf 'fox\r\n' >"$work/c.log"
touch -d '2015-01-01 00:00:00' "$work/a.txt" "$work/sub/b.txt" "$work/c.log"
w=$(wine winepath -w "$work" 2>/dev/null | tr -d '\r')
wexe=$(wine winepath -w "$exe" 2>/dev/null | tr -d '\r')

fail() { echo "$*" >&2; exit 1; }

# Through a command file, so that the quoted time reaches the program as typed.
printf '@"%s" /t"12/31/2024 11:59:00 PM" /p%s\\;*.txt /d /u\r\n' "$wexe" "$w" >"$work/touch.cmd"
timeout 60 wine cmd /c "$w\\touch.cmd" </dev/null || fail "the Touch run did not end by itself ($?)"
want=$(date -d '2024-12-31 23:59:00' +%s)
old=$(date -d '2015-01-01 00:00:00' +%s)
for f in a.txt sub/b.txt; do
  [ "$(stat -c %Y "$work/$f")" = "$want" ] || fail "$f was not touched: $(stat -c %y "$work/$f")"
done
[ "$(stat -c %Y "$work/c.log")" = "$old" ] || fail "c.log is outside the mask and was touched"

timeout 60 wine "$exe" /sfox "/p$w\\;*.txt" /d "/o$w\\report.txt" /u </dev/null || fail "the search failed ($?)"
report=$(tr -d '\r' <"$work/report.txt")
for line in "Line   1 - a <fox>" "Line   1 - b <fox>" "Searched 2 file(s), found 2 occurrences in 2 file(s)"; do
  grep -qxF "$line" <<<"$report" || fail "the report lacks \"$line\":"$'\n'"$report"
done
echo "touch and search runs: as expected"
