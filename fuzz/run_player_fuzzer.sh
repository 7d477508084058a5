#!/usr/bin/env bash
# Builds the player's fuzz target with clang (address and undefined-behaviour sanitizers) in a
# build tree of its own and runs it for SECONDS (default 600), seeded with the modules in
# fuzz/seeds and, when installed, the real modules of the pachi-data package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-600}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DKORVADIN_FUZZ=ON -DKORVADIN_TESTS=OFF -DKORVADIN_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j2 --target fuzz_player
corpus=$build/player-corpus
mkdir -p "$corpus"
seeds=("$root/fuzz/seeds")
[ -d /usr/share/pachi/music ] && seeds+=(/usr/share/pachi/music)
exec "$build/fuzz/fuzz_player" -max_total_time="$seconds" -timeout=10 -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" "${seeds[@]}"
