#!/usr/bin/env bash
# Installs what the build needs (Debian packages), builds, then plays or tests.
#   tools/setup.sh play   build the game and start it
#   tools/setup.sh test   build with AddressSanitizer and UBSan and run every test
#   tools/setup.sh deps   only install the packages
#   tools/setup.sh fuzz [SECONDS]   build the libFuzzer targets with clang and run each (30 s default)
#   tools/setup.sh e2e    play the game in a real window under Xvfb, with screenshots (after test)
#   tools/setup.sh bench  build Release and print the table of speed and size figures
#   tools/setup.sh package   build the Debian package and check it with lintian
#   tools/setup.sh web-build   build the game for the browser: the site in build/web/
#   tools/setup.sh web    build the site and serve it at http://127.0.0.1:8048/, with a local score server
#                         on 127.0.0.1:8049 (build/web-scores/scores.sqlite) that the site is set to reach
#   tools/setup.sh fonts  cut assets/fonts/ again from Debian's font packages (after changing a text)
#   tools/setup.sh scores [FLAGS]   build the score server and start it (127.0.0.1:8049, SQLite)
set -euo pipefail
cd "$(dirname "$0")/.."

# default-jdk-headless: javac and a JVM for the tests of the Android services over JNI.
# The score server: cpp-httplib (with the OpenSSL, zlib and Brotli headers its flags ask for), SQLite
# and libpqxx.
packages=(build-essential cmake pkg-config nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev libfribidi-dev libicu-dev libwoff-dev
          python3 librsvg2-bin default-jdk-headless
          libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libsqlite3-dev libpqxx-dev)

# What the tests, fuzzing, end-to-end, benchmark and packaging modes need on top.
package_packages=(dpkg-dev file lintian)
# postgresql: the score server's tests start a cluster of their own (initdb, pg_ctl).
test_packages=(desktop-file-utils appstream postgresql "${package_packages[@]}")
fuzz_packages=(clang libclang-rt-14-dev python3)
e2e_packages=(xvfb xdotool python3)
# linux-perf: the profiles the README's benchmark section takes of the move.
bench_packages=(xvfb strace xdotool python3 linux-perf)
# The web build (emscripten, its optimiser's acorn, the sound encoders, the icon renderer) and its
# browser tests (node, npm, Chromium, Firefox ESR, WebKitGTK's driver and MiniBrowser on Xvfb).
web_packages=(emscripten node-acorn nodejs chromium vorbis-tools lame librsvg2-bin python3 python3-fonttools python3-brotli
              firefox-esr webkit2gtk-driver xvfb xauth)
# A node.js that brings its own npm conflicts with Debian's npm package: that one only when npm is missing.
command -v npm >/dev/null 2>&1 || web_packages+=(npm)
# The source faces and the subsetter that cut the committed fonts (only to cut them again).
font_packages=(fonts-dejavu-core fonts-dejavu-extra fonts-noto-core fonts-noto-cjk python3-fonttools)

install_missing() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)
mode=${1:-play}
shift || true
case "$mode" in
    deps) install_missing ;;
    play)
        install_missing
        cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build build/release -j"$jobs" --target karvo2048
        exec build/release/app/karvo2048 "$@"
        ;;
    test)
        install_missing "${test_packages[@]}" "${web_packages[@]}"
        cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKARVO_SANITIZE=ON >/dev/null
        cmake --build build/test -j"$jobs"
        build/test/app/karvo2048 --check-assets
        ctest --test-dir build/test --output-on-failure -j"$jobs"
        tools/package.sh
        # The web build, played in Chromium on a phone's screen, and in Firefox and WebKit.
        tools/web-build.sh
        (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && npm test)
        ;;
    package)
        install_missing "${package_packages[@]}"
        exec tools/package.sh "$@"
        ;;
    web-build)
        install_missing "${web_packages[@]}"
        exec tools/web-build.sh "$@"
        ;;
    web)
        install_missing "${web_packages[@]}"
        tools/web-build.sh
        cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build build/release -j"$jobs" --target karvo2048-scores
        # The site's configuration names the local score server; both stop together on Ctrl+C.
        sed -i 's|<meta name="karvo-scores-url" content="[^"]*">|<meta name="karvo-scores-url" content="http://127.0.0.1:8049">|' build/web/index.html
        mkdir -p build/web-scores
        build/release/server/karvo2048-scores --listen 127.0.0.1:8049 --db build/web-scores/scores.sqlite &
        scores_pid=$!
        trap 'kill "$scores_pid" 2>/dev/null; wait "$scores_pid" 2>/dev/null' EXIT
        trap 'exit 130' INT TERM
        echo "serving build/web/ at http://127.0.0.1:8048/ with the score server at http://127.0.0.1:8049/ (Ctrl+C stops both)"
        python3 -m http.server 8048 --bind 127.0.0.1 --directory build/web
        ;;
    fuzz)
        install_missing "${fuzz_packages[@]}"
        exec tools/fuzz.sh "$@"
        ;;
    e2e)
        install_missing "${e2e_packages[@]}"
        exec tools/e2e.sh "$@"
        ;;
    bench)
        install_missing "${bench_packages[@]}"
        exec bench/run "$@"
        ;;
    fonts)
        install_missing "${font_packages[@]}"
        exec tools/cut_fonts.py "$@"
        ;;
    scores)
        install_missing
        cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build build/release -j"$jobs" --target karvo2048-scores
        exec build/release/server/karvo2048-scores "$@"
        ;;
    *) echo "usage: tools/setup.sh play|test|deps|fuzz|e2e|bench|package|web-build|web|fonts|scores" >&2; exit 2 ;;
esac
