#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program under Wine with the
# given command line (default: start and end). Usage: scripts/run-lx.sh [args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
export LX_BUILD=${LX_BUILD:-$root/build}
"$root/scripts/build.sh" "$LX_BUILD"
. "$root/scripts/wine-env.sh"
trap lx_wine_stop EXIT
lx_wine_start
wine "$LX_BUILD/lx64.exe" "$@"
echo "lx64 exited with $?"
