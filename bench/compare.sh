#!/usr/bin/env bash
# Side-by-side timing of the main job against the native tools users would otherwise
# pick: lx64.exe windowless under Wine (free, and with lx64 and its wineserver pinned
# to one CPU) against ripgrep -j1, ripgrep, GNU grep and sed -i, warm cache, on the
# Linux 6.1 source tree (Debian's linux-source-6.1) and on one file made by
# concatenating its *.c and *.h files. Prints one table, with the peak memory of every
# lx64 run. Not run by the tests: it takes minutes and a few GB of disk.
#
# Usage: bench/compare.sh [--lx LABEL=EXE]... [--pinned-only] [--jobs LIST] [--cpu N] [--runs N]
#        bench/compare.sh --requests [--lx LABEL=EXE]... [--files N]
#   --lx LABEL=EXE another lx64.exe to measure in the same run (an older build, say);
#                  without any, $LX_BUILD/lx64.exe is measured as "lx64"
#   --pinned-only  skip the free lx64 runs (the free tree search takes minutes)
#   --jobs LIST    comma-separated subset of: tree,file,led,nocase,dense,replace,floor
#                  (floor: bench_floor, pinned, on the tree and on a copy of the replace
#                  subtree: what the platform itself costs for the walk, the opens and
#                  reads, and the write-back of every file, with none of lx64's work)
#   --cpu N        the CPU that lx64 and its wineserver share in the pinned runs
#                  (default: the last one)
#   --runs N       runs per figure, the best one is shown (default 3; the free tree
#                  search always runs once)
#   --requests     instead of the timings: counts the Wine server requests of a
#                  windowless search (WINEDEBUG=+server, by request name) and prints
#                  them per searched file and per folder entry.
#
# Needs the build (scripts/build.sh) in $LX_BUILD (default build/). Installs
# linux-source-6.1, ripgrep and time with apt-get when missing; the tree, the big file
# and the replace copies live in $LX_BUILD/bench-data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LX_BUILD=${LX_BUILD:-$root/build}
LX_BUILD=$(cd "$LX_BUILD" && pwd)
data="$LX_BUILD/bench-data"
lx_labels=()
declare -A LX

pinned_only=0
jobs="tree,file,led,nocase,dense,replace,floor"
cpu=$(( $(nproc) - 1 ))
runs=3
mode=table
count_files=2000
# A run of lx64 that takes longer than this is ended (its figure then shows the limit).
lx_timeout=${LX_TIMEOUT:-1800}
while [ $# -gt 0 ]; do
  case "$1" in
    --pinned-only) pinned_only=1 ;;
    --jobs) jobs=$2; shift ;;
    --cpu) cpu=$2; shift ;;
    --runs) runs=$2; shift ;;
    --requests) mode=requests ;;
    --files) count_files=$2; shift ;;
    --lx) lx_labels+=("${2%%=*}"); LX[${2%%=*}]=$(cd "$(dirname "${2#*=}")" && pwd)/$(basename "${2#*=}"); shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done
want() { case ",$jobs," in *",$1,"*) return 0 ;; *) return 1 ;; esac; }

if [ ${#lx_labels[@]} -eq 0 ]; then lx_labels=(lx64); LX[lx64]="$LX_BUILD/lx64.exe"; fi
for l in "${lx_labels[@]}"; do
  [ -f "${LX[$l]}" ] || { echo "no ${LX[$l]}: build first (scripts/build.sh)" >&2; exit 1; }
done

# ---- what the comparison needs ------------------------------------------------------
need=()
if [ "$mode" = table ]; then
  [ -f /usr/src/linux-source-6.1.tar.xz ] || need+=(linux-source-6.1)
  command -v rg >/dev/null || need+=(ripgrep)
fi
[ -x /usr/bin/time ] || need+=(time)
command -v taskset >/dev/null || need+=(util-linux)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}" >/dev/null
fi

mkdir -p "$data"
tree="$data/linux-source-6.1"
big="$data/all-c-h.txt"
# The replace subtree: some 5,000 *.c and *.h files.
subtree_rel=drivers/net
sub_src="$tree/$subtree_rel"
if [ "$mode" = table ]; then
  if [ ! -f "$tree/.lx-unpacked" ]; then
    echo "unpacking the Linux source tree into $data ..." >&2
    rm -rf "$tree"
    tar -xJf /usr/src/linux-source-6.1.tar.xz -C "$data"
    touch "$tree/.lx-unpacked"
  fi
  # Files named like a device (aux.c, aux.h): Windows makes none, and under Wine a build
  # that opens them opens the serial port, which waits for ever. They get a "_" (aux_.c)
  # so that every tool and every build searches the same files.
  find "$tree" -iregex '.*/\(con\|prn\|aux\|nul\|com[1-9]\|lpt[1-9]\)\(\..*\)?' -print0 |
    while IFS= read -r -d '' f; do
      b=$(basename "$f")
      case "$b" in
        *.*) mv "$f" "$(dirname "$f")/${b%%.*}_.${b#*.}" ;;
        *) mv "$f" "$f"_ ;;
      esac
    done
  if [ ! -f "$big" ]; then
    echo "concatenating the *.c and *.h files into $big ..." >&2
    (cd "$tree" && find . -type f \( -name '*.c' -o -name '*.h' \) -print0 | LC_ALL=C sort -z |
       xargs -0 cat) >"$big.part"
    mv "$big.part" "$big"
  fi
fi

winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }

. "$root/scripts/wine-env.sh"
cleanup() { lx_wine_stop; }
trap cleanup EXIT
lx_wine_start

# Starts the persistent wineserver again, pinned to a CPU or free.
restart_server() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ "$1" = pinned ]; then
    taskset -c "$cpu" wineserver -p
    taskset -c "$cpu" wine wineboot </dev/null >/dev/null 2>&1 || true
  else
    wineserver -p
    wine wineboot </dev/null >/dev/null 2>&1 || true
  fi
}

out="$data/out"
mkdir -p "$out"
w_tree=$(winpath "$tree")
w_big=$(winpath "$big")
w_out=$(winpath "$out")

# ---- server requests ----------------------------------------------------------------
if [ "$mode" = requests ]; then
  # A tree of count_files files in folders of 50, a quarter of them holding the word
  # once, and as many entries again that the mask does not take.
  rq="$data/requests-tree"
  if [ ! -f "$rq/.made-$count_files" ]; then
    rm -rf "$rq"
    for ((f = 0; f < count_files; ++f)); do
      d="$rq/d$((f / 50))"
      [ $((f % 50)) -eq 0 ] && mkdir -p "$d"
      if [ $((f % 4)) -eq 0 ]; then
        printf 'line one\nthe word PM_RESUME here\nline three\n' >"$d/f$f.c"
      else
        printf 'line one\nline two\nline three\n' >"$d/f$f.c"
      fi
      printf 'not taken\n' >"$d/f$f.txt"
    done
    mkdir -p "$rq/empty"
    touch "$rq/.made-$count_files"
  fi
  w_rq=$(winpath "$rq")
  folders=$(( (count_files + 49) / 50 ))
  entries=$(( 2 * count_files + 2 * folders ))  # files, and "." and ".." of each folder
  trace="$out/server-trace.txt"
  # The +server trace is written by the server to its own error output, and only for a
  # client whose error output is not /dev/null: a server of its own for each counted
  # run, started before the program and primed untraced.
  count_run() {  # exe, name, then lx64 arguments
    local exe=$1 name=$2; shift 2
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p 2>"$trace"
    WINEDEBUG=-all wine wineboot </dev/null >/dev/null 2>&1 || true
    local start
    start=$(wc -l <"$trace")
    WINEDEBUG=+server wine "$exe" "$@" </dev/null >/dev/null 2>"$out/client-stderr.txt" || true
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    # Request lines ("0024: open_file( ... )"), not replies ("0024: open_file() = 0 ...").
    tail -n +"$((start + 1))" "$trace" | grep -aE '^[0-9a-f]{4,}: [a-z_0-9]+\(' |
      grep -avE '^[0-9a-f]+: [a-z_0-9]+\(\) = ' |
      sed -E 's/^[0-9a-f]+: ([a-z_0-9]+)\(.*/\1/' | sort | uniq -c | awk '{print $2, $1}' |
      sort >"$out/requests-$name.txt"
  }
  for l in "${lx_labels[@]}"; do
    exe=${LX[$l]}
    count_run "$exe" empty "/sPM_RESUME" "/p$w_rq\\empty\\;*.c" /d "/o$w_out\\rq-empty.txt" /u
    count_run "$exe" walk "/sPM_RESUME" "/p$w_rq\\;*.nothing" /d "/o$w_out\\rq-walk.txt" /u
    count_run "$exe" search "/sPM_RESUME" "/p$w_rq\\;*.c" /d "/o$w_out\\rq-search.txt" /u
    echo "$l: Wine server requests of a windowless search (lx64 /u), by request name"
    echo "  tree: $count_files searched *.c files (a quarter with one hit) and $count_files *.txt files"
    echo "  not taken, in $folders folders; per entry = (walk - empty folder) / $entries folder entries;"
    echo "  per file = (search - walk) / $count_files searched files"
    join -a1 -a2 -e0 -o 0,1.2,2.2 "$out/requests-empty.txt" "$out/requests-walk.txt" >"$out/rq-ew.txt"
    join -a1 -a2 -e0 -o 0,1.2,1.3,2.2 "$out/rq-ew.txt" "$out/requests-search.txt" |
      awk -v e="$entries" -v f="$count_files" '
        BEGIN { printf "  %-32s %8s %8s\n", "request", "/entry", "/file" }
        { pe = ($3 - $2) / e; pf = ($4 - $3) / f; te += $2; tw += $3; ts += $4;
          if (pe >= 0.005 || pf >= 0.005 || pe <= -0.005 || pf <= -0.005)
            printf "  %-32s %8.3f %8.2f\n", $1, pe, pf }
        END { printf "  %-32s %8.3f %8.2f\n", "all requests", (tw - te) / e, (ts - tw) / f;
              printf "  (totals: empty folder %d, walk %d, search %d)\n", te, tw, ts }'
    echo
  done
  wineserver -p
  WINEDEBUG=-all wine wineboot </dev/null >/dev/null 2>&1 || true
  exit 0
fi

# ---- timings ------------------------------------------------------------------------
# Runs a command runs times, after one run that warms the cache and is not counted;
# prints "seconds peak_kB" of the best run.
best_of() {
  local n=$1; shift
  local best="" mem="" t m
  "$@" >/dev/null 2>&1 || true
  for ((r = 0; r < n; ++r)); do
    /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" >/dev/null 2>&1 || true
    # A run that failed (or was ended) has GNU time's note of its status above the figures.
    read -r t m < <(tail -n 1 "$out/time.txt") || true
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN{exit !(a<b)}'; then best=$t; mem=$m; fi
  done
  echo "$best $mem"
}
# best_of for a native tool whose output goes to $out/NAME.txt: name, then the command.
best_of_tool() {
  local name=$1; shift
  best_of "$runs" sh -c 'o=$1; shift; exec "$@" >"$o"' sh "$out/$name.txt" "$@"
}
# Once, without a warm-up (for the runs that take minutes).
once() {
  /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$out/time.txt"
}
# Output goes to files: GNU grep and ripgrep stop at the first hit when they write to
# /dev/null.
declare -A R
fmt() { awk -v t="$1" 'BEGIN{ if (t=="") print "-"; else printf "%.2f s", t }'; }
fmtm() { awk -v m="$1" 'BEGIN{ if (m=="") print "-"; else printf "%.0f MB", m / 1024 }'; }

lx_jobs() {  # label, phase (free or pinned)
  local l=$1 phase=$2 exe=${LX[$1]} pre=(timeout "$lx_timeout")
  [ "$phase" = pinned ] && pre+=(taskset -c "$cpu")
  local run=(best_of "$runs" "${pre[@]}" wine "$exe")
  if want tree; then
    if [ "$phase" = free ]; then
      R[tree,$l,$phase]=$(once "${pre[@]}" wine "$exe" "/sPM_RESUME" "/p$w_tree\\;*.c;*.h" /d "/o$w_out\\$l-tree.txt" /u)
    else
      R[tree,$l,$phase]=$("${run[@]}" "/sPM_RESUME" "/p$w_tree\\;*.c;*.h" /d "/o$w_out\\$l-tree.txt" /u)
    fi
  fi
  want file && R[file,$l,$phase]=$("${run[@]}" "/sPM_RESUME" "/p$w_big" "/o$w_out\\$l-file.txt" /u)
  want led && R[led,$l,$phase]=$("${run[@]}" "/sPM_*RESUME" /x "/p$w_big" "/o$w_out\\$l-led.txt" /u)
  want nocase && R[nocase,$l,$phase]=$("${run[@]}" "/spm_resume" /i "/p$w_big" "/o$w_out\\$l-nocase.txt" /u)
  want dense && R[dense,$l,$phase]=$(once "${pre[@]}" wine "$exe" "/s;" "/p$w_big" "/o$w_out\\$l-dense.txt" /u)
  if want replace; then
    # A fresh copy of the original text for each timed replace.
    local copy="$data/replace-$l-$phase"
    rm -rf "$copy"
    cp -a "$sub_src" "$copy"
    cat $(find "$copy" -type f) >/dev/null
    R[replace,$l,$phase]=$(once "${pre[@]}" wine "$exe" "/sstatic" "/rSTATIC" /n \
      "/p$(winpath "$copy")\\;*.c;*.h" /d "/o$w_out\\$l-replace.txt" /u)
  fi
}

# The platform's own cost (bench_floor, pinned like the pinned lx64 runs): seconds of
# its "walk and read together" line on the tree and of its first write-back line on a
# fresh copy of the replace subtree.
floor_run() {  # mode, folder
  restart_server pinned
  taskset -c "$cpu" wine "$LX_BUILD/bench/bench_floor.exe" "$1" "$(winpath "$2")" 2>/dev/null | tr -d '\r' >"$out/floor-$1.txt" || true
  restart_server free
}
if want floor; then
  [ -f "$LX_BUILD/bench/bench_floor.exe" ] || { echo "no bench_floor.exe: build first" >&2; exit 1; }
  floor_run read "$tree"
  floor_run read "$tree"
  R[floor-read]=$(awk '/^walk and read together/{print $(NF-3)}' "$out/floor-read.txt")
  rm -rf "$data/replace-floor"
  cp -a "$sub_src" "$data/replace-floor"
  floor_run write "$data/replace-floor"
  R[floor-write]=$(awk '/^staging, flush, ReplaceFileW/{print $(NF-3)}' "$out/floor-write.txt")
fi

files_in_tree=$(find "$tree" -type f \( -name '*.c' -o -name '*.h' \) | wc -l)
files_in_sub=$(find "$sub_src" -type f \( -name '*.c' -o -name '*.h' \) | wc -l)
big_size=$(stat -c %s "$big")
# Warm the cache for everything.
cat "$big" >/dev/null
find "$tree" -type f \( -name '*.c' -o -name '*.h' \) -print0 | xargs -0 cat >/dev/null

phases=(pinned)
[ "$pinned_only" = 0 ] && phases=(free pinned)
for phase in "${phases[@]}"; do
  restart_server "$phase"
  for l in "${lx_labels[@]}"; do lx_jobs "$l" "$phase"; done
done
restart_server free

if want tree; then
  R[tree,rg1]=$(best_of_tool rg rg -j1 -uu -n -g '*.c' -g '*.h' PM_RESUME "$tree")
  R[tree,rg]=$(best_of_tool rg rg -uu -n -g '*.c' -g '*.h' PM_RESUME "$tree")
  R[tree,grep]=$(best_of_tool grep-tree grep -rn --include='*.c' --include='*.h' PM_RESUME "$tree")
fi
if want file; then
  R[file,rg1]=$(best_of_tool rg rg -j1 -n PM_RESUME "$big")
  R[file,rg]=$(best_of_tool rg rg -n PM_RESUME "$big")
  R[file,grep]=$(best_of_tool grep-file grep -n PM_RESUME "$big")
fi
if want led; then
  R[led,rg1]=$(best_of_tool rg rg -j1 -n 'PM_.*RESUME' "$big")
  R[led,rg]=$(best_of_tool rg rg -n 'PM_.*RESUME' "$big")
  R[led,grep]=$(best_of_tool grep-led grep -n 'PM_.*RESUME' "$big")
fi
if want nocase; then
  R[nocase,rg1]=$(best_of_tool rg rg -j1 -n -i pm_resume "$big")
  R[nocase,rg]=$(best_of_tool rg rg -n -i pm_resume "$big")
  R[nocase,grep]=$(best_of_tool grep-nocase grep -n -i pm_resume "$big")
fi
if want dense; then
  R[dense,rg1]=$(best_of_tool rg rg -j1 -c ';' "$big")
  R[dense,rg]=$(best_of_tool rg rg -c ';' "$big")
  R[dense,grep]=$(best_of_tool grep-dense grep -c ';' "$big")
fi
declare -A SAME
if want replace; then
  rm -rf "$data/replace-sed"
  cp -a "$sub_src" "$data/replace-sed"
  R[replace,sed]=$(once bash -c "cd '$data/replace-sed' && find . -type f \\( -name '*.c' -o -name '*.h' \\) -print0 | xargs -0 sed -i 's/static/STATIC/g'")
  for l in "${lx_labels[@]}"; do
    for phase in "${phases[@]}"; do
      if diff -r -q "$data/replace-sed" "$data/replace-$l-$phase" >"$out/replace-diff-$l-$phase.txt" 2>&1; then
        SAME[$l,$phase]="byte-identical"
      else
        SAME[$l,$phase]="DIFFERENT in $(wc -l <"$out/replace-diff-$l-$phase.txt") files ($out/replace-diff-$l-$phase.txt)"
      fi
    done
  done
fi

cell() {  # "seconds peak_kB" -> "1.23 s (45 MB)"
  [ -n "${1:-}" ] || { echo "-"; return; }
  local t m
  read -r t m <<<"$1"
  echo "$(fmt "$t") ($(fmtm "$m"))"
}
plain() { [ -n "${1:-}" ] && fmt "$(cut -d' ' -f1 <<<"$1")" || echo "-"; }

header="job"
for l in "${lx_labels[@]}"; do
  for phase in "${phases[@]}"; do header="$header|$l $phase (peak)"; done
done
header="$header|rg -j1|rg|grep|sed -i"
row() {  # key, label
  local line="$2"
  for l in "${lx_labels[@]}"; do
    for phase in "${phases[@]}"; do line="$line|$(cell "${R[$1,$l,$phase]:-}")"; done
  done
  line="$line|$(plain "${R[$1,rg1]:-}")|$(plain "${R[$1,rg]:-}")|$(plain "${R[$1,grep]:-}")|$(plain "${R[$1,sed]:-}")"
  echo "$line"
}
{
  echo "$header"
  want tree && row tree "tree: PM_RESUME in *.c;*.h, sub-folders ($files_in_tree files)"
  want file && row file "one file ($((big_size / 1000000)) MB): PM_RESUME"
  want led && row led "one file: PM_*RESUME (PM_.*RESUME)"
  want nocase && row nocase "one file: pm_resume, case ignored"
  want dense && row dense "one file: ';' (nearly every line; -c)"
  want replace && row replace "replace static by STATIC, $subtree_rel ($files_in_sub files)"
  if want floor; then
    echo "platform floor (bench_floor, pinned): walk, open, read, close every file of the tree|$(fmt "${R[floor-read]:-}")"
    echo "platform floor (bench_floor, pinned): staging, flush, ReplaceFileW for every file of $subtree_rel|$(fmt "${R[floor-write]:-}")"
  fi
} >"$out/table.txt"
echo
# Markdown, columns padded for reading in a terminal too.
awk -F'|' '
  { for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } if (NF > n) n = NF; rows = NR }
  END {
    for (r = 1; r <= rows; ++r) {
      line = "|"
      for (i = 1; i <= n; ++i) line = line sprintf(" %-" w[i] "s |", cell[r, i])
      print line
      if (r == 1) { line = "|"; for (i = 1; i <= n; ++i) { d = ""; for (k = 0; k < w[i] + 2; ++k) d = d "-"; line = line d "|" } print line }
    }
  }' "$out/table.txt"
echo
for l in "${lx_labels[@]}"; do
  for phase in "${phases[@]}"; do
    if want file && [ -n "${R[file,$l,$phase]:-}" ]; then
      echo "$l $phase, one file: $(awk -v t="$(cut -d' ' -f1 <<<"${R[file,$l,$phase]}")" -v s="$big_size" 'BEGIN{ if (t>0) printf "%.2f GB/s", s/t/1e9 }')"
    fi
    want replace && echo "$l $phase, replace against sed -i: ${SAME[$l,$phase]:-}"
    want dense && [ -f "$out/$l-dense.txt" ] && echo "$l $phase, dense: report lines $(grep -a -c . "$out/$l-dense.txt")"
  done
done
want dense && echo "grep -c ';': $(cat "$out/grep-dense.txt" 2>/dev/null)"
want tree && echo "tree hits: grep $(grep -c . "$out/grep-tree.txt" 2>/dev/null) lines"
echo "(best of $runs warm runs; the free tree search, the dense search and each replace once;"
echo " pinned: lx64 and its wineserver on CPU $cpu; rg is ripgrep $(rg --version | head -1 | cut -d' ' -f2))"
