#!/usr/bin/env bash
# The score server's figures on this machine: verifications per second on one core, then a real
# server under load over loopback (submits, leaderboard reads), on SQLite and, where Debian's
# postgresql package is installed, on a PostgreSQL cluster of its own; then leaderboard reads with
# a million stored games. All traffic goes to 127.0.0.1, bounded in count and time.
#   bench/server/run_scores_bench.sh [BUILD_DIR]      (default build/bench, Release)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
jobs=$(( $(nproc) > 6 ? 6 : $(nproc) ))
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$jobs" --target karvo2048-scores karvo_server_bench karvo_scores_load >/dev/null
scratch=$(mktemp -d /tmp/karvo-scores-bench-XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${pgbin:-}" ] && "${runas[@]}" "$pgbin/pg_ctl" -D "$scratch/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "## verification, one core"
"$build/bench/server/karvo_server_bench" --benchmark_format=console 2>/dev/null | grep -E "^BM_"

open_limits=(--token-rate 100000 --token-burst 100000 --address-rate 1000000 --address-burst 1000000 --threads 16)
serve() {  # serve DB -> prints the port
    "$build/server/karvo2048-scores" --listen 127.0.0.1:0 --db "$1" "${open_limits[@]}" >"$scratch/out.$2" 2>"$scratch/err.$2" &
    pids+=($!)
    for _ in $(seq 100); do grep -q listening "$scratch/out.$2" 2>/dev/null && break; sleep 0.1; done
    sed -n 's/.*:\([0-9]*\)$/\1/p' "$scratch/out.$2"
}

echo "## SQLite"
port=$(serve "$scratch/scores.sqlite" sqlite)
"$build/bench/server/karvo_scores_load" --port "$port" --games 3000 --clients 16 --reads 200000 --seconds 20

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)
if [ -n "$pgbin" ] && [ -x "$pgbin/initdb" ]; then
    echo "## PostgreSQL, two server processes"
    runas=()
    mkdir -p "$scratch/pg/sock"
    if [ "$(id -u)" -eq 0 ]; then chown -R nobody "$scratch/pg"; chmod 755 "$scratch"; runas=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
    "${runas[@]}" "$pgbin/initdb" -D "$scratch/pg/data" -A trust -U karvo --no-sync >/dev/null
    "${runas[@]}" "$pgbin/pg_ctl" -D "$scratch/pg/data" -l "$scratch/pg/log" -o "-k $scratch/pg/sock -c listen_addresses='' -p 54329 -c max_connections=200" -w start >/dev/null
    uri="postgresql:///postgres?host=$scratch/pg/sock&port=54329&user=karvo"
    pa=$(serve "$uri" pga)
    pb=$(serve "$uri" pgb)
    "$build/bench/server/karvo_scores_load" --port "$pa" --games 1500 --clients 8 --reads 100000 --seconds 20 &
    "$build/bench/server/karvo_scores_load" --port "$pb" --games 1500 --clients 8 --reads 100000 --seconds 20
    wait %1 2>/dev/null || true
else
    echo "## PostgreSQL: not installed (Debian's postgresql package), left out"
fi

echo "## SQLite with a million stored games"
"$build/bench/server/karvo_scores_load" --port "$port" --fill 1000000 --db "$scratch/scores.sqlite" --games 0 --players 1 --reads 200000 --seconds 20
