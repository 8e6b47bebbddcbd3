#!/usr/bin/env bash
# Starts the agent with an SNMPv3 user on loopback, runs 200 sequential
# authPriv GETs through GetData and through Net-SNMP's library, stops it;
# then counts the user-space instructions per GET of each side.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLV_BUILD_BENCH=ON -DTOLV_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench --target v3_bench >/dev/null
state=$(mktemp -d -u /tmp/tolv-bench-agent.XXXXXX)
trap 'sim/agent.sh stop "$state"' EXIT
sim/agent.sh start "$state" 127.0.0.1 17263 sim/data --v3-user=shaaes --v3-auth-key=sha-auth-phrase \
  --v3-auth-proto=SHA --v3-priv-key=aes-priv-phrase --v3-priv-proto=AES >/dev/null
build/bench/bench/v3_bench 127.0.0.1 17263 "${1:-3}"

# User-space instructions per GET under callgrind (they do not drift).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; sim/agent.sh stop "$state"' EXIT
declare -A per_get
for side in ours same best; do
  gets=$(valgrind --tool=callgrind --callgrind-out-file="$scratch/$side" --toggle-collect='*measured_round*' \
    build/bench/bench/v3_bench 127.0.0.1 17263 --only "$side" 2>/dev/null)
  total=$(grep -E '^(summary|totals):' "$scratch/$side" | head -1 | awk '{print $2}')
  per_get[$side]=$((total / gets))
done
python3 - "${per_get[ours]}" "${per_get[same]}" "${per_get[best]}" <<'PY'
import sys
ours, same, best = (int(x) for x in sys.argv[1:])
print(f"user-space instructions per GET (callgrind): GetData {ours:,}, same work {same:,}, best use {best:,}; "
      f"ratios {ours / same:.2f} and {ours / best:.2f}")
PY
