#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program under Wine.
# Usage: scripts/run-lx.sh [--window | args...]
# Without arguments: makes a small sample folder in the build folder, runs an unattended
# search over it from the command line (the u switch: no window, the report goes to
# the file of the o switch) and prints the report. Fails when the program fails or
# writes no report.
# --window: starts lx64, waits until its main window is there, closes it as a user
# would (the close message, so it writes its settings back) and waits for the process
# to end; fails when the window does not appear or the process does not end in time
# (LX_START_TIMEOUT and LX_EXIT_TIMEOUT seconds, default 15 each).
# Other arguments: runs lx64 with them and waits for it to end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export LX_BUILD=${LX_BUILD:-$root/build}
"$root/scripts/build.sh" "$LX_BUILD"
. "$root/scripts/wine-env.sh"
lx_pid=""
cleanup() {
  # Only the program this script started, by its own process id.
  if [ -n "$lx_pid" ] && kill -0 "$lx_pid" 2>/dev/null; then
    kill "$lx_pid" 2>/dev/null || true
    wait "$lx_pid" 2>/dev/null || true
  fi
  lx_wine_stop
}
trap cleanup EXIT
lx_wine_start

if [ $# -eq 0 ]; then
  sample="$LX_BUILD/sample"
  report="$LX_BUILD/sample-report.txt"
  rm -rf "$sample" "$report"
  mkdir -p "$sample/notes"
  printf 'The quick brown fox\r\njumps over the lazy dog.\r\n' >"$sample/fox.txt"
  printf 'Nothing to see here.\r\n' >"$sample/plain.txt"
  printf 'A fox in a sub-folder,\r\nand another fox.\r\n' >"$sample/notes/more.txt"
  printf 'fox, but not a text file\r\n' >"$sample/skip.log"
  win_sample=$(wine winepath -w "$sample" 2>/dev/null | tr -d '\r')
  win_report=$(wine winepath -w "$report" 2>/dev/null | tr -d '\r')
  echo "Unattended search for \"fox\" in $win_sample (*.txt, with sub-folders)"
  rc=0
  case "$win_sample$win_report" in
    *" "*) echo "the sample folder's path must not hold blanks: $win_sample" >&2; exit 1 ;;
  esac
  wine "$LX_BUILD/lx64.exe" "/sfox" "/p$win_sample\\;*.txt" /d "/o$win_report" /u </dev/null || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "lx64 exited with $rc" >&2
    exit 1
  fi
  if [ ! -s "$report" ]; then
    echo "lx64 wrote no report ($report)" >&2
    exit 1
  fi
  echo "---- report ($report) ----"
  # The report is ANSI text with CR LF line ends.
  iconv -f CP1252 -t UTF-8 "$report" 2>/dev/null | tr -d '\r' || tr -d '\r' <"$report"
  echo "---- end of report ----"
  exit 0
fi

if [ "$1" != "--window" ]; then
  rc=0
  wine "$LX_BUILD/lx64.exe" "$@" || rc=$?
  echo "lx64 exited with $rc"
  exit "$rc"
fi

start_timeout=${LX_START_TIMEOUT:-15}
exit_timeout=${LX_EXIT_TIMEOUT:-15}

# The main window: an X window named "Lexarion..." of the program's class.
main_window_shown() {
  xwininfo -root -tree 2>/dev/null | grep -q '"Lexarion[^"]*": ("lx64.exe" "lx64.exe")'
}

wine "$LX_BUILD/lx64.exe" </dev/null &
lx_pid=$!

deadline=$((SECONDS + start_timeout))
until main_window_shown; do
  if ! kill -0 "$lx_pid" 2>/dev/null; then
    rc=0; wait "$lx_pid" || rc=$?; lx_pid=""
    echo "lx64 ended (exit code $rc) before its main window appeared" >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    echo "lx64's main window did not appear within $start_timeout s" >&2
    exit 1
  fi
  sleep 0.2
done
echo "lx64 started: its main window is open"

# Without /f taskkill sends WM_CLOSE to the process's top-level windows: the window
# closes as when the user closes it.
wine taskkill /im lx64.exe >/dev/null

deadline=$((SECONDS + exit_timeout))
while kill -0 "$lx_pid" 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    echo "lx64 did not end within $exit_timeout s of being asked to close" >&2
    exit 1
  fi
  sleep 0.2
done
rc=0; wait "$lx_pid" || rc=$?; lx_pid=""
if [ "$rc" -ne 0 ]; then
  echo "lx64 closed with exit code $rc" >&2
  exit 1
fi
echo "lx64 closed (exit code 0)"
