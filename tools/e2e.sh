#!/usr/bin/env bash
# Plays the game as a player would, in a real window under Xvfb: the main menu, the play button,
# moves with real key presses (xdotool) and a real mouse drag, the shop, and back to the menu.
# The play button is clicked with the real mouse where the menu's screenshot shows it; the game
# screen's buttons are pressed through the automation driver, which also takes a screenshot at
# each step and reads the board; every shot is checked for being a picture of the expected screen.
#   tools/e2e.sh [BINARY]    default: build/test/app/karvo2048, else a Release build
# Screenshots stay in build/e2e/. Needs Xvfb, xdotool and python3 (tools/setup.sh e2e).
set -euo pipefail
cd "$(dirname "$0")/.."

binary=${1:-}
if [ -z "$binary" ]; then
    binary=build/test/app/karvo2048
    if [ ! -x "$binary" ]; then
        cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" --target karvo2048 >/dev/null
        binary=build/release/app/karvo2048
    fi
fi
shots=${KARVO_E2E_OUT:-build/e2e}
rm -rf "$shots"
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)
data=$(mktemp -d)

display=90
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    [ -n "${GAME_PID:-}" ] && kill "$GAME_PID" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$data"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"
unset SDL_VIDEODRIVER
# Libraries of the window system keep allocations until exit; the sanitizer's leak report is
# the unit tests' business.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

passed=0
failed=0
check() {  # check WHAT CONDITION...
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok    $what"
    else
        failed=$((failed + 1))
        echo "FAIL  $what"
    fi
}

coproc GAME { exec "$binary" --drive --window --seed 5 --prefs-dir "$data" 2>"$shots/game.log"; }
ask() {  # ask COMMAND: prints the answer line
    echo "$1" >&"${GAME[1]}"
    local answer
    IFS= read -r -t 60 answer <&"${GAME[0]}"
    echo "$answer"
}
field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]); print(json.dumps(v.get(sys.argv[2])) if not isinstance(v.get(sys.argv[2]), str) else v[sys.argv[2]])' "$1" "$2"; }
is() { [ "$1" = "$2" ]; }
shot() {  # shot NAME: a screenshot through the driver, checked for not being blank
    local answer
    answer=$(ask "screenshot $shots/$1.png")
    check "$1: the driver took a screenshot" is "$(field "$answer" ok)" true
    check "$1: the screenshot is a picture, not one colour" python3 tools/png_check.py "$shots/$1.png"
}
differs() { python3 tools/png_check.py --differ "$shots/$1.png" "$shots/$2.png" >/dev/null; }
cell() {  # cell ROW COLUMN: the board's number there
    local b
    b=$(field "$(ask board)" board)
    python3 -c 'import json,sys; print(json.loads(sys.argv[1])[int(sys.argv[2])][int(sys.argv[3])])' "$b" "$1" "$2"
}
tiles() {
    local b
    b=$(field "$(ask board)" board)
    python3 -c 'import json,sys; print(sum(n > 0 for r in json.loads(sys.argv[1]) for n in r))' "$b"
}

# The window, found by its title; the pointer over it gives it the keyboard.
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name "Karvo 2048" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
check "the game opened its window" test -n "$window"
ask "frames 5" >/dev/null
read -r wx wy ww wh < <(xdotool getwindowgeometry --shell "$window" | python3 -c '
import sys; g=dict(l.strip().split("=") for l in sys.stdin); print(g["X"], g["Y"], g["WIDTH"], g["HEIGHT"])')
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
xdotool windowfocus --sync "$window" 2>/dev/null || true

check "it starts in the main menu" is "$(field "$(ask scene)" name)" MainMenu
shot 01-menu

# The play button is the menu's one patch of strong colour: a real click in its middle.
read -r px py < <(python3 tools/png_check.py --accent "$shots/01-menu.png" || echo "-1 -1")
check "the menu shows its play button" test "$px" -ge 0
xdotool mousemove $((wx + px)) $((wy + py)) click 1
ask "frames 30" >/dev/null
check "the play button leads to the game scene" is "$(field "$(ask scene)" name)" MainScene
shot 02-game
check "the game screen is not the menu" differs 01-menu 02-game
check "a new game shows two tiles" is "$(tiles)" 2

# Real key presses: a known board, then Left merges the first row's pair.
ask "setboard 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" >/dev/null
ask "frames 2" >/dev/null
xdotool key Left
ask "frames 30" >/dev/null
check "the Left key merged the pair" is "$(cell 0 0)" 4
for key in Up Right Down; do
    xdotool key "$key"
    ask "frames 30" >/dev/null
done
check "four keys left more tiles and score" python3 -c 'import json,sys; s=json.loads(sys.argv[1]); sys.exit(not (s["score"] >= 4 and s["emptyTiles"] <= 22))' "$(ask state)"
shot 03-after-keys

# A real mouse drag to the right across the board: the row's two tiles merge at its right end.
ask "setboard 2 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" >/dev/null
ask "frames 2" >/dev/null
x=$((wx + ww / 4)); y=$((wy + wh / 2))
xdotool mousemove "$x" "$y" mousedown 1
ask "frames 1" >/dev/null
for step in 1 2 3 4 5 6; do
    xdotool mousemove $((x + step * ww / 12)) "$y"
    ask "frames 1" >/dev/null
done
xdotool mouseup 1
ask "frames 30" >/dev/null
check "the drag to the right merged the row at its right end" is "$(cell 0 4)" 4
shot 04-after-drag

check "the shop button answers" is "$(field "$(ask 'click Canvas/ButtonRow/ShopButton')" ok)" true
ask "frames 20" >/dev/null
check "the shop is open" is "$(field "$(ask 'active ShopCenterPanel')" active)" true
shot 05-shop
check "the shop covers the board" differs 04-after-drag 05-shop
check "the shop's close button answers" is "$(field "$(ask 'click ShopCenterPanel/Card/CloseButton')" ok)" true
ask "frames 20" >/dev/null
check "the shop is closed" is "$(field "$(ask 'active ShopCenterPanel')" active)" false

check "the menu button answers" is "$(field "$(ask 'click Canvas/ButtonRow/MenuButton')" ok)" true
ask "frames 10" >/dev/null
check "leaving asks first" is "$(field "$(ask 'active AlertDialogPanel')" active)" true
ask "click AlertDialogPanel/Card/ConfirmButton" >/dev/null
ask "frames 30" >/dev/null
check "back in the main menu" is "$(field "$(ask scene)" name)" MainMenu
shot 06-menu-again
check "coins earned in the game are stored" python3 -c 'import json,sys; sys.exit(not (json.loads(sys.argv[1])["value"] or 0) > 0)' "$(ask 'pref Cash')"

ask quit >/dev/null || true
wait "$GAME_PID" 2>/dev/null
status=$?
check "the game ended cleanly" is "$status" 0
[ "$failed" -eq 0 ] || { echo "the game's log: $shots/game.log"; tail -20 "$shots/game.log"; }
echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
