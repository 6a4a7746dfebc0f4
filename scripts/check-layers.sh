#!/usr/bin/env bash
# Fails when a layer includes a header of a layer above it. The layers, lowest first:
# framework, engine, files, ui, results, app. Each (and its test folder) may include its
# own headers and those of the layers below, so that the engine and the file services
# build, test and link without the windows above them, and the engine without the file
# services. Where a lower layer must tell a window something, it owns a small interface
# that an upper layer implements.
# Usage: scripts/check-layers.sh [source-root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers=(framework engine files ui results app)
status=0
for i in "${!layers[@]}"; do
  layer=${layers[$i]}
  above=("${layers[@]:$((i + 1))}")
  [ ${#above[@]} -gt 0 ] || continue
  # "ui/x.h", <ui/x.h> and "../ui/x.h" alike.
  pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\.\./)*($(IFS='|'; echo "${above[*]}"))/"
  for dir in "$root/$layer" "$root/tests/$layer"; do
    [ -d "$dir" ] || continue
    if hits=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$dir"); then
      echo "${dir#"$root"/}/ includes a layer above it (allowed: itself and ${layers[*]:0:$i}):" >&2
      echo "$hits" | sed "s#^$root/#  #" >&2
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "layers: every include points down (${layers[*]})"
exit $status
