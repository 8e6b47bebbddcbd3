#!/usr/bin/env bash
# One poll cycle of a fleet of simulated printers, side by side:
#   tolv:          `tolv serve` polls every printer (bind, system group, devices, printer state, supplies,
#                  input trays, alerts; SNMPv1), 16 printers at a time
#   snmp_exporter: Prometheus' snmp_exporter scrapes every printer with bench/fleet/snmp_exporter.yml
#                  (the same objects, SNMPv1), 16 scrapes at a time
# The agents (snmpsimd, printer i on process i mod k) and both clients run in a
# network namespace of this script's own: its UDP counters count the exchanges.
# Needs root (ip netns).
#
#   bench/run_fleet_bench.sh [PRINTERS=1000] [WORKERS=16] [AGENT_PROCESSES=4]
set -euo pipefail
cd "$(dirname "$0")/.."
printers=${1:-1000}
workers=${2:-16}
processes=${3:-4}

if [ -z "${TOLV_FLEET_NETNS:-}" ]; then
  scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release --target tolv >/dev/null
  namespace=tolv-fleet-$$
  ip netns add "$namespace"
  trap 'ip netns del "$namespace"' EXIT
  ip netns exec "$namespace" ip link set lo up
  TOLV_FLEET_NETNS=$namespace ip netns exec "$namespace" "$0" "$printers" "$workers" "$processes"
  exit
fi

# Inside the namespace: printer i is 127.0.(10 + i / 250).(1 + i % 250), port 161;
# the two makers' standard-MIB printers take turns.
state=$(mktemp -d /tmp/tolv-fleet.XXXXXX)
chmod 755 "$state"  # the agents run as nobody
stop_agents() {
  for folder in "$state"/agent-*; do [ -d "$folder" ] && sim/agent.sh stop "$folder"; done
  rm -rf "$state"
}
trap stop_agents EXIT
address() { echo "127.0.$((10 + $1 / 250)).$((1 + $1 % 250))"; }
for ((i = 0; i < printers; i++)); do address "$i"; done >"$state/printers.txt"

echo "starting $printers printers on $processes snmpsimd processes..."
started=$(date +%s)
starting=()
for ((p = 0; p < processes; p++)); do
  data=sim/printers/other-vendor
  [ $((p % 2)) -eq 1 ] && data=sim/printers/inkjet
  endpoints=()
  for ((i = p + processes; i < printers; i += processes)); do
    endpoints+=(--agent-udpv4-endpoint="$(address "$i"):161")
  done
  sim/agent.sh start "$state/agent-$p" "$(address "$p")" 161 "$data" "${endpoints[@]}" >/dev/null &
  starting+=($!)
done
for pid in "${starting[@]}"; do wait "$pid"; done
echo "the printers answer after $(($(date +%s) - started)) s"
agent_pids=$(cat "$state"/agent-*/agent.pid | tr '\n' ' ')
python3 bench/fleet/fleet_bench.py build/release/tools/tolv/tolv bench/fleet/snmp_exporter.yml \
  "$state/printers.txt" "$workers" $agent_pids
