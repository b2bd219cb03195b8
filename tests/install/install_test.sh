#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and plays the installed game from there.
#   install_test.sh BUILD_DIR SOURCE_DIR APP_ID MODULE_DIR|- NET_DIR ICON_SIZES...
# MODULE_DIR is the window module's folder in the prefix, - for a build without a window; NET_DIR
# the network module's (the same private library folder).
# Passes when every file lands where the README's "Install" section says, the installed game finds
# its assets and window module from its own place (also once the whole tree is moved) and nowhere
# else, and the desktop entry and the metainfo validate.
set -euo pipefail
build=$1 source=$2 app_id=$3 module_dir=$4 net_dir=$5
shift 5
sizes=("$@")

fail() { echo "install test: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh deps installs it)"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root/stage" cmake --install "$build" --prefix /usr >/dev/null
prefix="$root/stage/usr"

expect=(bin/karvo2048 "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml"
        "share/icons/hicolor/scalable/apps/$app_id.svg" share/man/man6/karvo2048.6.gz
        share/doc/karvo2048/copyright share/doc/karvo2048/changelog.gz)
for size in "${sizes[@]}"; do expect+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
[ "$module_dir" != - ] && expect+=("$module_dir/karvo2048-window.so")
expect+=("$net_dir/karvo2048-net.so")
# Every file under assets, whoever added it.
while IFS= read -r file; do expect+=("share/karvo2048/${file#./}"); done < <(cd "$source/assets" && find . -type f)
for file in "${expect[@]}"; do [ -f "$prefix/$file" ] || fail "the install has no $file"; done
[ -x "$prefix/bin/karvo2048" ] || fail "bin/karvo2048 is not executable"
for size in "${sizes[@]}"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    # Width and height are the PNG header's bytes 16 to 23.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done

desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop-file-validate refused the desktop entry"
report=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml" 2>&1) ||
    fail "appstreamcli refused the metainfo: $report"
grep -q '^Categories=.*Game;.*LogicGame;' "$prefix/share/applications/$app_id.desktop" || fail "the entry's categories"
entry_exec=$(sed -n 's/^Exec=//p' "$prefix/share/applications/$app_id.desktop")
[ "$entry_exec" = /usr/bin/karvo2048 ] || fail "the entry starts \"$entry_exec\", not the installed /usr/bin/karvo2048"
grep -q '^Comment\[de\]=' "$prefix/share/applications/$app_id.desktop" || fail "the entry has no German comment"

play() {  # PREFIX: the installed game's checks and a short driven run through both scenes
    local bin=$1/bin/karvo2048 prefs="$root/prefs"
    local out
    out=$("$bin" --check-assets) || fail "the installed game's --check-assets failed: $out"
    [ "$out" = "assets ok: $1/share/karvo2048" ] || fail "the installed game read its assets elsewhere: $out"
    out=$(printf 'load MainScene\nframes 5\nstate\nload MainMenu\nquit\n' |
          "$bin" --drive --mute --seed 7 --prefs-dir "$prefs" 2>/dev/null) || fail "the installed game's --drive run failed"
    grep -q '"name":"MainScene"' <<<"$out" && grep -q '"state":"Playing"' <<<"$out" &&
        grep -q '"name":"MainMenu"' <<<"$out" || fail "the installed game didn't load both scenes: $out"
    # A score server asked for: the network module is loaded from the installed library folder
    # (nothing listens on the discard port; the game plays on without it).
    out=$(printf 'frames 2\nquit\n' | "$bin" --drive --mute --prefs-dir "$prefs" --scores-url http://127.0.0.1:9 2>&1) ||
        fail "the installed game's run with a score server failed: $out"
    if [ "$module_dir" != - ]; then
        # A window in memory: the module is loaded from the installed library folder.
        out=$(printf 'load MainScene\nframes 3\nscreenshot %s\nquit\n' "$root/shot.png" |
              SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --drive --window --mute --prefs-dir "$prefs" 2>&1) ||
            fail "the installed game's window run failed: $out"
        [ -s "$root/shot.png" ] || fail "the installed game's window drew nothing: $out"
        rm -f "$root/shot.png"
    fi
}
play "$prefix"
# Nothing absolute is baked in: the same tree works from another prefix.
mv "$root/stage/usr" "$root/elsewhere"
play "$root/elsewhere"
# The install carries no note of the build's source tree, and a copy of the game without its
# assets beside it reads none from anywhere else: it refuses to start.
[ ! -e "$root/elsewhere/bin/karvo2048.assets" ] || fail "the install holds the build folder's karvo2048.assets"
mkdir -p "$root/bare/bin"
cp "$root/elsewhere/bin/karvo2048" "$root/bare/bin/"
set +e
out=$("$root/bare/bin/karvo2048" --check-assets 2>&1); status=$?
set -e
[ "$status" = 2 ] || fail "a copy without its assets exited with $status, not 2: $out"
grep -q "no assets where this game was installed ($root/bare/share/karvo2048)" <<<"$out" ||
    fail "a copy without its assets read some from elsewhere: $out"
echo "install ok"
