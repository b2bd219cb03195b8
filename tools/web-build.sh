#!/usr/bin/env bash
# Builds the game for the browser and writes the whole site into build/web/ (index.html at its
# root): the WebAssembly game, the page, the fonts (every face in assets/fonts, DejaVu first), the
# sounds as Ogg Vorbis and MP3, the icons, the web app manifest and the service worker.
#   tools/web-build.sh [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/web}
wasm=$root/build/web-wasm
jobs=$(nproc 2>/dev/null || echo 2)
# Debian's emscripten runs its optimiser on node with Debian's acorn.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# A build folder made when the page had a project of its own (app/web) is made again from the root.
if [ -f "$wasm/CMakeCache.txt" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$wasm/CMakeCache.txt"; then
    rm -rf "$wasm"
fi
# Scenes and language files go into the game's file system; the page loads fonts and sounds itself.
# The JSON files go in packed, as the desktop installs them: less to send, copy and parse.
rm -rf "$wasm/assets"
mkdir -p "$wasm/assets"
cp -r "$root/assets/scenes" "$root/assets/Resources" "$wasm/assets/"
(cd "$root/assets" && find scenes Resources -name '*.json' -print0 \
    | xargs -0 python3 "$root/tools/pack_json.py" "$root/assets" "$wasm/assets")
# The link packs them into the data file: it runs again when they changed (assets.sum changes).
sum=$(cd "$wasm/assets" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -c1-64)
[ "$(cat "$wasm/assets.sum" 2>/dev/null)" = "$sum" ] || echo "$sum" > "$wasm/assets.sum"
# The page has no ICU: where the desktop breaks the shipped texts' lines.
cp "$root/app/web/line-breaks.txt" "$wasm/assets/"
emcmake cmake -S "$root" -B "$wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$wasm" -j"$jobs"

rm -rf "$out"
mkdir -p "$out/fonts" "$out/sounds" "$out/icons"
cp "$root"/app/web/site/index.html "$root"/app/web/site/karvo.js "$out/"
cp "$wasm"/karvo2048.js "$wasm"/karvo2048.wasm "$wasm"/karvo2048.data "$out/"
# Nearly all of the loader runs as the page starts: the browser compiles it whole while it arrives,
# not function by function on the page's thread (the hint the page's own script carries too).
sed -i '1i //# allFunctionsCalledOnLoad' "$out/karvo2048.js"

# Fonts: one family per file name's stem before the first '-', bold and italic from the rest; sent
# as WOFF2 (Brotli inside), which every browser that runs WebAssembly reads.
/usr/bin/python3 - "$root/assets/fonts" "$out" <<'PY'
import json, os, shutil, sys
from fontTools.ttLib import TTFont
src, out = sys.argv[1], sys.argv[2]
faces, families, files = [], [], []
for name in sorted(os.listdir(src)):
    stem, ext = os.path.splitext(name)
    if ext.lower() not in ('.ttf', '.otf', '.woff', '.woff2'):
        if name.upper().startswith('LICENSE') or name.upper().startswith('COPYING'):
            shutil.copy(os.path.join(src, name), os.path.join(out, 'fonts', name))
        continue
    if ext.lower() in ('.ttf', '.otf'):
        font = TTFont(os.path.join(src, name))
        font.flavor = 'woff2'
        name = stem + '.woff2'
        font.save(os.path.join(out, 'fonts', name))
    else:
        shutil.copy(os.path.join(src, name), os.path.join(out, 'fonts', name))
    ext = os.path.splitext(name)[1]
    family, _, style = stem.partition('-')
    # A face of one language's own ("NotoSansCJK-Regular.ja") is a family of its own.
    if '.' in style:
        family += '-' + style.rsplit('.', 1)[1]
    weight = 'bold' if 'Bold' in style else 'normal'
    italic = 'italic' if ('Oblique' in style or 'Italic' in style) else 'normal'
    fmt = {'.ttf': 'truetype', '.otf': 'opentype', '.woff': 'woff', '.woff2': 'woff2'}[ext.lower()]
    faces.append(f'@font-face {{ font-family: "{family}"; src: url("fonts/{name}") format("{fmt}"); '
                 f'font-weight: {weight}; font-style: {italic}; font-display: block; }}')
    files.append({'family': family, 'url': f'fonts/{name}', 'weight': weight, 'style': italic})
    if family not in families:
        families.append(family)
families.sort(key=lambda f: (not f.startswith('DejaVu'), f))
with open(os.path.join(out, 'fonts.css'), 'w') as f:
    f.write('\n'.join(faces) + '\n')
stack = ', '.join(f'"{f}"' for f in families) + ', sans-serif'
with open(os.path.join(out, 'fonts.js'), 'w') as f:
    f.write(f'window.KARVO_FONT_STACK = {json.dumps(stack)};\n')
    # The same faces for the page to load again where the stylesheet's load failed.
    f.write(f'window.KARVO_FONT_FACES = {json.dumps(files)};\n')
PY

# Sounds: Ogg Vorbis as shipped, or encoded from the WAV files; and each as MP3 too (LAME, at about
# the Ogg files' size) for the browsers that decode no Vorbis (Safari before iOS 17): the page picks
# by canPlayType.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for f in "$root"/assets/sounds/*; do
    name=$(basename "$f")
    case "$name" in
        *.ogg) cp "$f" "$out/sounds/$name"
               oggdec -Q -o "$scratch/${name%.ogg}.wav" "$f" ;;
        *.wav) [ -e "$root/assets/sounds/${name%.wav}.ogg" ] && continue
               oggenc -Q -q 3 -o "$out/sounds/${name%.wav}.ogg" "$f"
               cp "$f" "$scratch/$name" ;;
        *) continue ;;
    esac
done
for wav in "$scratch"/*.wav; do
    lame --quiet -V 8 "$wav" "$out/sounds/$(basename "${wav%.wav}").mp3"
done

# The files of one build carry its content's id in their names: a page of one build never loads the
# script, WebAssembly or data of another, whatever caches sit between it and the host.
build=$(cat "$out"/karvo2048.js "$out"/karvo2048.wasm "$out"/karvo2048.data "$out"/karvo.js "$out"/fonts.css "$out"/fonts.js \
        | sha256sum | cut -c1-12)
for f in karvo2048.js karvo2048.wasm karvo2048.data karvo.js; do
    mv "$out/$f" "$out/${f%.*}.$build.${f##*.}"
done
sed -i "s/__BUILD__/$build/g" "$out/index.html" "$out/karvo.$build.js"
# The font faces and their families go into the page itself: a first visit waits for no
# stylesheet or script before the page can show its loading state.
python3 - "$out" <<'PY'
import os, sys
out = sys.argv[1]
page = os.path.join(out, 'index.html')
text = open(page).read()
def put(marker, replacement):
    global text
    start = text.index(f'<!-- {marker}')
    end = text.index('-->', start) + 3
    text = text[:start] + replacement + text[end:]
put('FONT FACES', '<style>\n' + open(os.path.join(out, 'fonts.css')).read() + '</style>')
put('FONT STACK', '<script>\n' + open(os.path.join(out, 'fonts.js')).read() + '</script>')
open(page, 'w').write(text)
os.remove(os.path.join(out, 'fonts.css'))
os.remove(os.path.join(out, 'fonts.js'))
PY

"$root/tools/make_icons.sh" "$out/icons" 192 512
# Launchers that cut their own shape and home screens that round their own corners get the
# full-bleed icon.
"$root/tools/make_icons.sh" --maskable "$out/icons" 180 192 512
version=$(awk -F'"' '/AppVersion/ {print $2}' "$wasm/generated/BuildSettings.h")
cat > "$out/manifest.webmanifest" <<JSON
{
  "id": "./",
  "name": "Karvo 2048",
  "short_name": "Karvo 2048",
  "description": "A 5×5 sliding-tile merge puzzle.",
  "start_url": "./",
  "scope": "./",
  "display": "fullscreen",
  "orientation": "portrait",
  "background_color": "#faf5eb",
  "theme_color": "#faf5eb",
  "version": "$version",
  "icons": [
    {"src": "icons/karvo2048-192.png", "sizes": "192x192", "type": "image/png", "purpose": "any"},
    {"src": "icons/karvo2048-512.png", "sizes": "512x512", "type": "image/png", "purpose": "any"},
    {"src": "icons/karvo2048-maskable-192.png", "sizes": "192x192", "type": "image/png", "purpose": "maskable"},
    {"src": "icons/karvo2048-maskable-512.png", "sizes": "512x512", "type": "image/png", "purpose": "maskable"},
    {"src": "icons/karvo2048.svg", "sizes": "any", "type": "image/svg+xml"}
  ]
}
JSON

# The service worker caches every file of the site (every font too: a language first picked offline
# has its script's face; of the sounds only the encoding the page names); its version is the site's
# content, so a changed build replaces the cache.
python3 - "$out" "$root/app/web/site/sw.js" <<'PY'
import hashlib, json, os, sys
out, template = sys.argv[1], sys.argv[2]
files = []
for base, _, names in os.walk(out):
    for n in names:
        rel = os.path.relpath(os.path.join(base, n), out)
        files.append(rel)
files.sort()
digest = hashlib.sha256()
for rel in files:
    with open(os.path.join(out, rel), 'rb') as f:
        digest.update(rel.encode() + b'\0' + f.read())
# The page itself is cached as './'; the worker answers for index.html with it.
def wanted(rel):
    return not rel.startswith('fonts/LICENSE') and rel != 'index.html'
precache = ['./'] + [r for r in files if wanted(r)]
text = open(template).read().replace('__VERSION__', digest.hexdigest()[:16]).replace('__PRECACHE__', json.dumps(precache))
with open(os.path.join(out, 'sw.js'), 'w') as f:
    f.write(text)
PY
echo "site written to $out"
