#!/usr/bin/env bash
# Starts the agent on loopback, walks its 1000-row table with GetData, with
# snmpwalk -v1 and with a bare socket loop, and stops the agent again; then
# counts the user-space instructions per exchange of GetData and snmpwalk.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLV_BUILD_BENCH=ON -DTOLV_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench --target walk_bench >/dev/null
state=$(mktemp -d -u /tmp/tolv-bench-agent.XXXXXX)
trap 'sim/agent.sh stop "$state"' EXIT
sim/agent.sh start "$state" 127.0.0.1 17261 >/dev/null
build/bench/bench/walk_bench 127.0.0.1 17261 "${1:-7}"

# Instructions do not drift with the machine: user-space instructions per
# exchange under callgrind, GetData's walk against snmpwalk's (its whole walk
# minus a one-exchange walk, as above; both print the same rows, checked).
column=1.3.6.1.4.1.46712.20.1.1
instructions() {  # output file, then the command
  local out=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" >/dev/null 2>&1
  grep -E '^(summary|totals):' "$out" | head -1 | awk '{print $2}'
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; sim/agent.sh stop "$state"' EXIT
snmpwalk_rows=$(snmpwalk -v1 -c bench -On -m "" -M /nonexistent 127.0.0.1:17261 "$column" | wc -l)
[ "$snmpwalk_rows" -eq 1000 ] || { echo "snmpwalk read $snmpwalk_rows rows, not 1000" >&2; exit 1; }
walks=3
exchanges=$(build/bench/bench/walk_bench 127.0.0.1 17261 --walks 1)
[ "$exchanges" -eq 1001 ] || { echo "GetData walked $exchanges exchanges, not 1001" >&2; exit 1; }
valgrind --tool=callgrind --callgrind-out-file="$scratch/ours" --toggle-collect='*measured_walks*' \
  build/bench/bench/walk_bench 127.0.0.1 17261 --walks "$walks" >/dev/null 2>&1
ours=$(grep -E '^(summary|totals):' "$scratch/ours" | head -1 | awk '{print $2}')
snmpwalk=(snmpwalk -v1 -c bench -On -CI -m "" -M /nonexistent 127.0.0.1:17261)
whole=$(instructions "$scratch/whole" "${snmpwalk[@]}" "$column")
one=$(instructions "$scratch/one" "${snmpwalk[@]}" "$column.1")
python3 - "$ours" "$walks" "$exchanges" "$whole" "$one" <<'PY'
import sys
ours, walks, exchanges, whole, one = (int(x) for x in sys.argv[1:])
mine = ours / (walks * exchanges)
theirs = (whole - one) / (exchanges - 1)
print("user-space instructions per exchange (callgrind): "
      f"GetData {mine:,.0f}, snmpwalk {theirs:,.0f} (ratio {mine / theirs:.2f})")
PY
