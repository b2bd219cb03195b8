#!/usr/bin/env bash
# Installs what the build needs (Debian packages), builds, then plays or tests.
#   tools/setup.sh play   build the game and start it
#   tools/setup.sh test   build with AddressSanitizer and UBSan and run every test
#   tools/setup.sh deps   only install the packages
#   tools/setup.sh fuzz [SECONDS]   build the libFuzzer targets with clang and run each (30 s default)
#   tools/setup.sh e2e    play the game in a real window under Xvfb, with screenshots (after test)
#   tools/setup.sh bench  build Release and print the table of speed and size figures
#   tools/setup.sh fonts  cut assets/fonts/ again from Debian's font packages (after changing a text)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config nlohmann-json3-dev libcli11-dev libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libfribidi-dev)

# What the fuzzing, end-to-end and benchmark modes need on top.
fuzz_packages=(clang libclang-rt-14-dev python3)
e2e_packages=(xvfb xdotool python3)
bench_packages=(xvfb strace python3)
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
        install_missing
        cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKARVO_SANITIZE=ON >/dev/null
        cmake --build build/test -j"$jobs"
        build/test/app/karvo2048 --check-assets
        ctest --test-dir build/test --output-on-failure -j"$jobs"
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
    *) echo "usage: tools/setup.sh play|test|deps|fuzz|e2e|bench|fonts" >&2; exit 2 ;;
esac
