#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan, and runs each for a while.
#   tools/fuzz.sh [SECONDS] [TARGET...]   30 seconds each by default, every target
# Corpora grow in build/fuzz/corpus/<target>, seeded from the shipped assets and tests/fuzz/seeds;
# a crashing input is written to build/fuzz/crashes/<target>/. Exit status 1 when a target crashed.
# Replay one input: build/fuzz/<target> FILE. KARVO_FUZZ_BUILD=DIR builds and runs in DIR instead.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_language fuzz_prefs fuzz_prefs_format fuzz_scene fuzz_driver)
build=${KARVO_FUZZ_BUILD:-build/fuzz}  # another folder for a second tree
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKARVO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_language,fuzz_prefs,fuzz_prefs_format,fuzz_scene,fuzz_driver}
cp assets/Resources/Languages/*.txt "$seeds/fuzz_language/"
for f in assets/scenes/*.json assets/Resources/*.json tests/data/engine/scenes/*.json tests/data/engine/Resources/*.json; do
    cp "$f" "$seeds/fuzz_scene/$(basename "$(dirname "$f")")-$(basename "$f")"
done
cp tests/fuzz/seeds/driver/* "$seeds/fuzz_driver/"
cp tests/fuzz/seeds/scene/* "$seeds/fuzz_scene/"
python3 tools/make_prefs_seeds.py "$seeds/fuzz_prefs"
cp tests/data/prefs-format-1/prefs.journal "$seeds/fuzz_prefs_format/format-1-journal"
# The scene fuzzer's words: every key the shipped scenes use.
python3 - "$build/scene.dict" assets/scenes/*.json assets/Resources/*.json <<'PY'
import json, sys
keys = set()
def walk(v):
    if isinstance(v, dict):
        for k, x in v.items():
            keys.add(k); walk(x)
    elif isinstance(v, list):
        for x in v: walk(x)
    elif isinstance(v, str) and len(v) < 40:
        keys.add(v)
for f in sys.argv[2:]:
    walk(json.load(open(f)))
def entry(word):
    quoted = '"' + word + '"'
    return "".join(chr(b) if 32 <= b < 127 and chr(b) not in '"\\' else "\\x%02X" % b for b in quoted.encode())
with open(sys.argv[1], "w") as out:
    for k in sorted(keys):
        out.write('"' + entry(k) + '"\n')
PY

status=0
summary=()
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/crashes/$t"
    dict=()
    # The driver target keeps class-wide game state (texts, templates) between inputs, which the
    # per-input leak check would take for leaks and run every input twice for.
    [ "$t" = fuzz_driver ] && dict=(-dict=tests/fuzz/driver.dict -detect_leaks=0)
    [ "$t" = fuzz_scene ] && dict=(-dict="$build/scene.dict")
    log="$build/$t.log"
    echo "== $t: $seconds s"
    set +e
    "$build/$t" "$build/corpus/$t" "$seeds/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$t/" >"$log" 2>&1
    rc=$?
    set -e
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    crashes=$(find "$build/crashes/$t" -type f | wc -l)
    summary+=("$t: ${execs:-?} executions in $seconds s, exit $rc, $crashes crashing input(s) in $build/crashes/$t")
    if [ $rc -ne 0 ] || [ "$crashes" -ne 0 ]; then
        status=1
        grep -E "ERROR|SUMMARY|#[0-9]+ " "$log" | head -30 || true
    fi
done
printf '%s\n' "${summary[@]}"
exit $status
