#!/usr/bin/env bash
# Peak memory of a windowless search (lx64 /u with a report file) against the number of
# hits and the size of the file: one file with a hit on every line (1 and 4 million
# lines), and a file of the larger size with a hit on one line in 100,000. Flat figures
# in every column mean the run keeps no hit lines. Prints one table; the time of each
# run too. Not run by the tests (it writes some 200 MB).
#
# Usage: bench/hits_memory.sh [--lx LABEL=EXE]... [--millions N]
#   --lx LABEL=EXE   an lx64.exe to measure (several for a before/after table); without
#                    any, $LX_BUILD/lx64.exe as "lx64"
#   --millions N     hit lines of the large file, in millions (default 4)
# Needs the build in $LX_BUILD (default build/); data in $LX_BUILD/bench-data/hits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LX_BUILD=${LX_BUILD:-$root/build}
LX_BUILD=$(cd "$LX_BUILD" && pwd)
data="$LX_BUILD/bench-data/hits"
labels=()
declare -A LX
millions=4
while [ $# -gt 0 ]; do
  case "$1" in
    --lx) labels+=("${2%%=*}"); LX[${2%%=*}]=$(cd "$(dirname "${2#*=}")" && pwd)/$(basename "${2#*=}"); shift ;;
    --millions) millions=$2; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
if [ ${#labels[@]} -eq 0 ]; then labels=(lx64); LX[lx64]="$LX_BUILD/lx64.exe"; fi
[ -x /usr/bin/time ] || { apt-get update -qq; DEBIAN_FRONTEND=noninteractive apt-get install -y -q time >/dev/null; }

mkdir -p "$data"
# Lines of 24 bytes; every line (dense) or one in 100,000 (sparse) holds "needle".
make_file() {  # name, lines, one-in
  local f="$data/$1"
  [ -f "$f" ] && return
  awk -v n="$2" -v k="$3" 'BEGIN { for (i = 0; i < n; ++i) print ((i % k) == 0 ? "a needle in line x" : "nothing in line xyzw") "\r" }' >"$f.part"
  mv "$f.part" "$f"
}
make_file dense-1m.txt 1000000 1
make_file "dense-${millions}m.txt" $((millions * 1000000)) 1
make_file "sparse-${millions}m.txt" $((millions * 1000000)) 100000

. "$root/scripts/wine-env.sh"
trap lx_wine_stop EXIT
lx_wine_start
w() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

run() {  # exe, file -> "seconds peak_kB hits"
  local exe=$1 file=$2 report="$data/report.txt"
  rm -f "$report"
  /usr/bin/time -f '%e %M' -o "$data/time.txt" wine "$exe" /sneedle "/p$(w "$data/$file")" "/o$(w "$report")" /u \
    </dev/null >/dev/null 2>&1 || true
  local hits
  hits=$(grep -a -o 'found [0-9]* occurrences' "$report" 2>/dev/null | grep -o '[0-9]*' || echo "?")
  # (a failed run has GNU time's note of its status above the figures)
  echo "$(tail -n 1 "$data/time.txt") $hits"
}

files=(dense-1m.txt "dense-${millions}m.txt" "sparse-${millions}m.txt")
{
  line="build"
  for f in "${files[@]}"; do line="$line|$f ($(( $(stat -c %s "$data/$f") / 1000000 )) MB)"; done
  echo "$line"
  for l in "${labels[@]}"; do
    line="$l"
    for f in "${files[@]}"; do
      read -r t m h <<<"$(run "${LX[$l]}" "$f")"
      line="$line|$(awk -v m="$m" 'BEGIN{printf "%.0f MB", m/1024}') peak, $t s, $h hits"
    done
    echo "$line"
  done
} >"$data/table.txt"
awk -F'|' '
  { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } n = NF; rows = NR }
  END {
    for (r = 1; r <= rows; ++r) {
      line = "|"
      for (i = 1; i <= n; ++i) line = line sprintf(" %-" w[i] "s |", cell[r, i])
      print line
      if (r == 1) { line = "|"; for (i = 1; i <= n; ++i) { d = ""; for (k = 0; k < w[i] + 2; ++k) d = d "-"; line = line d "|" } print line }
    }
  }' "$data/table.txt"
echo "(peak: the most resident memory of the lx64 process, /usr/bin/time %M)"
