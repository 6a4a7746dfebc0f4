#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine.
# Usage: scripts/run-tests.sh [build-dir] [ctest args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
LX_BUILD=${1:-$root/build}
shift || true
mkdir -p "$LX_BUILD"
export LX_BUILD=$(cd "$LX_BUILD" && pwd)
werror=OFF
[ -n "${CI:-}" ] && werror=ON
"$root/scripts/build.sh" "$LX_BUILD" -DLX_WERROR=$werror
. "$root/scripts/wine-env.sh"
trap lx_wine_stop EXIT
lx_wine_start
cd "$LX_BUILD"
# Wine now and then fails a test process while it shuts down, after the test itself
# passed; a test gets a second run for that, and one that fails twice fails.
ctest --output-on-failure -j "$(nproc)" --timeout 600 --repeat until-pass:2 "$@"
