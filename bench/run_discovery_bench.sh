#!/usr/bin/env bash
# Discovery with 1,000 and 10,000 responders through the scripted network
# (no real traffic), beside a bare receive-and-decode loop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLV_BUILD_BENCH=ON -DTOLV_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench --target discovery_bench >/dev/null
build/bench/bench/discovery_bench "${1:-5}"
