#!/usr/bin/env bash
# Makes the game's icons from their one source, assets/icons/karvo2048.svg.
#   tools/make_icons.sh [--maskable] OUT_DIR SIZE...
# writes OUT_DIR/karvo2048-SIZE.png (SIZE×SIZE pixels) for each size and copies the source to
# OUT_DIR/karvo2048.svg. The desktop install and the web build both take their icons from here.
# --maskable draws the full-bleed icon (assets/icons/karvo2048-maskable.svg, no transparent corners,
# the tiles inside the safe circle) into OUT_DIR/karvo2048-maskable-SIZE.png instead.
set -euo pipefail
usage() { echo "usage: tools/make_icons.sh [--maskable] OUT_DIR SIZE..." >&2; exit 2; }
name=karvo2048
if [ "${1:-}" = "--maskable" ]; then name=karvo2048-maskable; shift; fi
[ $# -ge 2 ] || usage
source_svg="$(cd "$(dirname "$0")/.." && pwd)/assets/icons/$name.svg"
out=$1
shift
for size in "$@"; do
    [[ $size =~ ^[1-9][0-9]{0,3}$ ]] || { echo "make_icons.sh: size \"$size\" is not a whole number of pixels from 1 to 9999" >&2; exit 2; }
done
command -v rsvg-convert >/dev/null || { echo "make_icons.sh: rsvg-convert is missing (Debian package librsvg2-bin)" >&2; exit 1; }
mkdir -p -- "$out"
for size in "$@"; do
    # Written aside and renamed: a build never picks up half an icon.
    rsvg-convert --width "$size" --height "$size" --format png --output "$out/$name-$size.png.part" -- "$source_svg"
    mv -f -- "$out/$name-$size.png.part" "$out/$name-$size.png"
done
cp -f -- "$source_svg" "$out/$name.svg"
