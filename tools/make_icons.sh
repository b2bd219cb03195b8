#!/usr/bin/env bash
# Renders the app's icon at the given sizes: OUT_DIR/karvo2048-SIZE.png for each size, and a copy
# of the source as OUT_DIR/karvo2048.svg.
#   tools/make_icons.sh OUT_DIR SIZE...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: tools/make_icons.sh OUT_DIR SIZE..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
src="$root/assets/icons/karvo2048.svg"
out=$1
shift
mkdir -p "$out"
for size in "$@"; do
    [[ "$size" =~ ^[1-9][0-9]{0,3}$ ]] || { echo "make_icons.sh: '$size' is not a size in pixels" >&2; exit 2; }
    rsvg-convert -w "$size" -h "$size" "$src" -o "$out/karvo2048-$size.png"
done
cp "$src" "$out/karvo2048.svg"
