#!/usr/bin/env bash
# Starts the simulated printers (port 161 of loopback addresses: run as
# root), compares the plug-in's status and job reads with the same requests
# through GetData by hand, and stops the printers again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLV_BUILD_BENCH=ON -DTOLV_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench --target status_bench >/dev/null
state=$(mktemp -d -u /tmp/tolv-bench-printers.XXXXXX)
trap 'sim/printers.sh stop "$state"' EXIT
sim/printers.sh start "$state" >/dev/null
build/bench/bench/status_bench 127.0.0.2 127.0.0.5 "${1:-11}"
