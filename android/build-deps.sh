#!/usr/bin/env bash
# Builds the native libraries the Android app needs, once per ABI, with the NDK's CMake toolchain:
# SDL2, SDL2_ttf and SDL2_mixer (shared: SDL's activity loads them by name), libpng (static), and
# the JSON library's headers copied from this machine's install.
#
#   android/build-deps.sh SOURCES [ABI...]
#
# SOURCES holds the unpacked source releases named below (SDL2_ttf and SDL2_mixer with their
# external/ folders filled by their own external/download.sh). ANDROID_NDK_HOME names the NDK.
# The result goes to build/android-deps/<ABI>/ (a prefix CMake searches) and
# build/android-deps/jniLibs/<ABI>/ (the shared libraries Gradle packs).
set -euo pipefail
cd "$(dirname "$0")/.."

sources=${1:?usage: android/build-deps.sh SOURCES [ABI...]}
shift
abis=("$@")
[ ${#abis[@]} -gt 0 ] || abis=(arm64-v8a armeabi-v7a x86_64)
: "${ANDROID_NDK_HOME:?ANDROID_NDK_HOME must name the Android NDK}"
api=24
out=$PWD/build/android-deps
jobs=$(nproc 2>/dev/null || echo 2)

SDL2=$sources/SDL2-2.26.5
SDL2_TTF=$sources/SDL2_ttf-2.20.2
SDL2_MIXER=$sources/SDL2_mixer-2.6.3
LIBPNG=$sources/libpng-1.6.39
for d in "$SDL2" "$SDL2_TTF" "$SDL2_MIXER" "$LIBPNG"; do
    [ -d "$d" ] || { echo "missing: $d" >&2; exit 1; }
done

build() {  # build ABI NAME SOURCE CMAKE-ARGS...
    local abi=$1 name=$2 src=$3
    shift 3
    local dir=$out/work/$abi/$name
    cmake -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ANDROID_NDK_HOME/build/cmake/android.toolchain.cmake" \
          -DANDROID_ABI="$abi" -DANDROID_PLATFORM="android-$api" -DANDROID_STL=c++_shared \
          -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out/$abi" -DCMAKE_FIND_ROOT_PATH="$out/$abi" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    cmake --install "$dir" >/dev/null
}

for abi in "${abis[@]}"; do
    echo "== $abi"
    build "$abi" SDL2 "$SDL2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF
    build "$abi" SDL2_ttf "$SDL2_TTF" -DBUILD_SHARED_LIBS=ON -DSDL2TTF_VENDORED=ON -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
    build "$abi" SDL2_mixer "$SDL2_MIXER" -DBUILD_SHARED_LIBS=ON -DSDL2MIXER_VENDORED=ON -DSDL2MIXER_SAMPLES=OFF \
          -DSDL2MIXER_OPUS=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF \
          -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_DEPS_SHARED=OFF
    build "$abi" libpng "$LIBPNG" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
    # Header-only: the copy this machine's package installed.
    mkdir -p "$out/$abi/include" "$out/$abi/share/cmake"
    cp -r /usr/include/nlohmann "$out/$abi/include/"
    cp -r /usr/share/cmake/nlohmann_json "$out/$abi/share/cmake/"
    mkdir -p "$out/jniLibs/$abi"
    cp "$out/$abi"/lib/libSDL2.so "$out/$abi"/lib/libSDL2_ttf.so "$out/$abi"/lib/libSDL2_mixer.so "$out/jniLibs/$abi/"
done
echo "done: $out"
