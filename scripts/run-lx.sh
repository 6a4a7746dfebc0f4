#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program under Wine.
# Usage: scripts/run-lx.sh [args...]
# With arguments: runs lx64 with them and waits for it to end.
# Without: starts lx64, waits until its main window is there, closes it as a user would
# (the close message, so it writes its settings back) and waits for the process to end.
# Fails when the window does not appear or the process does not end in time
# (LX_START_TIMEOUT and LX_EXIT_TIMEOUT seconds, default 15 each).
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

if [ $# -gt 0 ]; then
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
