#!/usr/bin/env bash
# Takes the screenshots in docs/: starts lx64 under the headless display, opens its
# windows from the keyboard as a user would, and captures each window by its own X
# window id (a capture of the whole screen shows a new window black for seconds).
# Usage: scripts/screenshots.sh [output-folder]   (default: docs/)
#   main-window.png            the main window with the results of a search
#   options.png                the options sheet
#   script-editor.png          the script editor
#   view-context.png           View Context on a hit
#   replace-confirmation.png   the replace confirmation of a Replace run
# Needs imagemagick (convert), x11-apps (xwd), x11-utils (xwininfo) and xdotool,
# which it installs with apt-get when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/docs}" && cd "${1:-$root/docs}" && pwd)
"$root/scripts/install-deps.sh"
missing=""
for p in imagemagick x11-apps x11-utils xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

build=${LX_SHOTS_BUILD:-$root/build}
[ -x "$build/lx64.exe" ] || "$root/scripts/build.sh" "$build"
# A Wine prefix of its own, so the windows show the program's defaults and no test's
# profile.
export LX_BUILD="$build/screenshots"
mkdir -p "$LX_BUILD"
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

# The program's defaults: no profile left from an earlier run of this script.
wine reg delete 'HKCU\Software\Kestrand Software Inc.' /f </dev/null >/dev/null 2>&1 || true
# Inside the prefix's drive C:, so the windows show short Windows paths.
sample="$WINEPREFIX/drive_c/Samples"
rm -rf "$sample"
mkdir -p "$sample/letters" "$sample/notes"
printf 'The quick brown fox\r\njumps over the lazy dog.\r\nA fox is quick; a dog is lazy.\r\n' >"$sample/fox.txt"
printf 'Dear Sir,\r\n\r\nthe fox came again last night.\r\nPlease mend the fence before the fox takes the hens.\r\n\r\nYours\r\n' >"$sample/letters/farm.txt"
printf 'Shopping: bread, milk.\r\nRemember: fox-proof lid for the bin.\r\n' >"$sample/notes/list.txt"
printf 'Nothing to see here.\r\n' >"$sample/notes/plain.txt"
win_sample=$(wine winepath -w "$sample" 2>/dev/null | tr -d '\r')
win_backup='C:\Backup'

# The id of the top-level X window of the program with this title (a title ending in
# "*" is a prefix), or nothing.
window_id() {
  local t="\"$1\": (\"lx64.exe\""
  case "$1" in *"*") t="\"${1%\*}" ;; esac
  xwininfo -root -tree 2>/dev/null | awk -v t="$t" 'index($0, t) && /\("lx64.exe"/ { print $1; exit }'
}
wait_window() {
  local id="" deadline=$((SECONDS + 20))
  until id=$(window_id "$1") && [ -n "$id" ]; do
    if [ $SECONDS -ge $deadline ]; then echo "no window \"$1\" within 20 s" >&2; exit 1; fi
    sleep 0.2
  done
  # Let it paint.
  sleep 1.5
  echo "$id"
}
capture() {
  xwd -id "$1" -silent | convert xwd:- "$out/$2"
  echo "captured $2"
}
# Keys for the program's active window: the windows are not managed under the
# headless display, so the keyboard focus is given to it first.
keys() {
  local active
  active=$(xdotool getactivewindow 2>/dev/null || true)
  xdotool windowfocus --sync "${focus_id:-$active}" 2>/dev/null || true
  local k
  for k in "$@"; do
    # One at a time: a menu needs a moment to open before its letter arrives.
    xdotool key "$k"
    sleep 0.6
  done
  sleep 0.4
}
start_lx() {
  wine "$build/lx64.exe" "$@" </dev/null >/dev/null 2>&1 &
  lx_pid=$!
}
end_lx() {
  wine taskkill /im lx64.exe >/dev/null 2>&1 || true
  local deadline=$((SECONDS + 15))
  while kill -0 "$lx_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  kill "$lx_pid" 2>/dev/null || true
  wait "$lx_pid" 2>/dev/null || true
  lx_pid=""
}

# The main window with the results of a search that the command line starts.
start_lx "/sfox" "/p$win_sample\\;*.txt" /d
main=$(wait_window "Lexarion")
focus_id=$main
sleep 2
capture "$main" main-window.png

# Menus from the keyboard: F10 opens the menu bar, then the items' letters (Alt
# chords do not reach the menu under the headless display).
# View > Options.
keys F10 v t
id=$(wait_window "Lexarion Options")
capture "$id" options.png
keys Escape

# View Context on the first hit: a click on its line, then View > Context.
line=$(xwininfo -id "$main" | awk '/Height:/ { print int($2 * 0.55) }')
xdotool mousemove --window "$main" 120 "$line" click 1
sleep 0.5
keys F10 v c
id=$(wait_window "View Context")
capture "$id" view-context.png
keys Escape
end_lx

# The script editor on a script of two pairs that the c switch loads (no run starts:
# the command line has no action).
printf '[Script for Lexarion]\r\nAnimals of the farm\r\n[Expression]\r\nE1 OR E2\r\n[Search]\r\nfox\r\n[Replace]\r\nwolf\r\n[Search /iw]\r\nlazy\r\n[Replace]\r\nsleepy\r\n[Path]\r\n%s\\;*.txt\r\n[End of Lexarion Script]\r\n' \
  "$win_sample" >"$sample/farm.lxs"
start_lx "/c$win_sample\\farm.lxs"
focus_id=$(wait_window "Lexarion")
keys F10 v s
id=$(wait_window "Script Editor*")
capture "$id" script-editor.png
keys Escape
end_lx

# A Replace asks at every occurrence ("Prompt on all", the default); the backup folder
# of the b switch keeps it from asking about backups first.
start_lx "/sfox" "/rwolf" "/p$win_sample\\;*.txt" /d "/b$win_backup"
id=$(wait_window "Replace Confirmation")
focus_id=$id
capture "$id" replace-confirmation.png
# Cancel Remaining: nothing is written.
keys Escape
end_lx
echo "screenshots in $out"
