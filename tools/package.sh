#!/usr/bin/env bash
# Builds the Debian package from the install rules and checks it with lintian.
#   tools/package.sh [BUILD_DIR]   (default build/package)
# Prints the .deb's path last. Fails on any lintian error; lintian's warnings are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
jobs=$(nproc 2>/dev/null || echo 2)
for tool in dpkg-buildflags dpkg-shlibdeps file lintian; do
    command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (tools/setup.sh deps installs it)" >&2; exit 1; }
done

# Debian's own hardening flags (fortified functions, stack protector, full RELRO, PIE).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Packaging builds only what the package holds, not the tests and benchmarks. A Debian game's
# executable lives in /usr/games.
# From the defaults every time: a cached setting of an older build never leaks into a package.
rm -f "$build/CMakeCache.txt"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_INSTALL_BINDIR=games \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
      -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
      -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
targets=(karvo2048 karvo_net karvo_icons karvo_desktop_files karvo_packed_assets)
grep -q '^karvo_window:' <(cmake --build "$build" --target help | sed 's/^\.\.\. //; s/ .*//; s/$/:/') && targets+=(karvo_window)
log="$build/package.log"
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -f "$build"/karvo2048_*.deb
(cd "$build" && cpack -G DEB) >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
deb=$(ls "$build"/karvo2048_*.deb)
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
# Lintian refuses to run as root without this; the package is only read.
lintian --fail-on error --allow-root --display-info --tag-display-limit 0 "$deb"
echo "$deb"
