#!/usr/bin/env bash
# The driver fuzzer's speed and reach against its first harness, side by side on this machine:
#   tools/fuzz_driver_speed.sh [SECONDS] [ROUNDS]
# The first harness is tests/fuzz/DriverFuzz.cpp as of commit 5f3dd75 (given the scene list it then
# took for granted), built as the targets then were: feedback from all code (KARVO_FUZZ_FULL_COVERAGE).
# Each round runs it and tools/fuzz.sh's fuzz_driver at once, for SECONDS each (60 by default), from
# the same seeds on empty corpora with the flags tools/fuzz.sh gives the target, and prints their
# executions per second. What each reached is then counted alike: its corpus replayed once by its
# own harness built with feedback from all code, the edges (cov) and features (ft) printed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
rounds=${2:-3}
fast=build/fuzz
full=build/fuzz-full

tools/fuzz.sh 1 fuzz_driver >/dev/null
cmake -S . -B "$full" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKARVO_FUZZ=ON -DKARVO_FUZZ_FULL_COVERAGE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$full" -j"$(nproc)" --target fuzz_driver >/dev/null

# The first harness, compiled and linked as the target is, its object in place of the target's.
work="$full/first-harness"
mkdir -p "$work"
git show 5f3dd75:tests/fuzz/DriverFuzz.cpp |
    sed 's/    config.seed = 7;/    config.seed = 7;\n    config.buildList = game::SceneList();/' >"$work/DriverFuzz.cpp"
make_var() { sed -n "s/^$1 = //p" "$full/CMakeFiles/fuzz_driver.dir/flags.make"; }
eval clang++ "$(make_var CXX_FLAGS)" "$(make_var CXX_DEFINES)" "$(make_var CXX_INCLUDES)" -c "$work/DriverFuzz.cpp" -o "$work/DriverFuzz.o"
link=$(sed "s|CMakeFiles/fuzz_driver.dir/tests/fuzz/DriverFuzz.cpp.o|first-harness/DriverFuzz.o|; s|-o fuzz_driver |-o fuzz_driver_first |" \
    "$full/CMakeFiles/fuzz_driver.dir/link.txt")
(cd "$full" && eval "$link")

flags=(-dict=tests/fuzz/driver.dict -detect_leaks=0 -timeout=20 -rss_limit_mb=2048)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# run NAME BINARY ROUND: fuzzes into a corpus of its own and prints its speed.
run() {
    local corpus="$scratch/$1-$3" log="$scratch/$1-$3.log"
    mkdir -p "$corpus"
    "$2" "$corpus" "$fast/seeds/fuzz_driver" "${flags[@]}" -max_total_time="$seconds" -seed="$3" \
        -print_final_stats=1 >"$log" 2>&1 || true
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "round $3 $1: $runs executions in $seconds s = $((runs / seconds))/s"
}
# reach NAME BINARY ROUND: what its corpus reaches, replayed with feedback from all code.
reach() {
    local line
    line=$("$2" "$scratch/$1-$3" -runs=0 "${flags[@]}" 2>&1 | grep -a INITED | tail -1)
    echo "round $3 $1 reached: ${line#*INITED }"
}
for round in $(seq "$rounds"); do
    run first "$full/fuzz_driver_first" "$round" &
    run now "$fast/fuzz_driver" "$round" &
    wait
    reach first "$full/fuzz_driver_first" "$round"
    reach now "$full/fuzz_driver" "$round"
done
