#!/usr/bin/env bash
# One poll cycle of a fleet of simulated printers, side by side, over SNMPv1 and over SNMPv2c:
#   tolv -v 1:          `tolv serve` polls every printer (bind, system group, page counters, devices, printer
#                       state, supplies, input trays, alerts, and what its page shows), tables with GetNext; the
#                       measured cycle is a steady one: the page's options and character sets come from the
#                       first (they are read every 60th poll of a printer)
#   snmp_exporter v1:   Prometheus' snmp_exporter scrapes every printer with bench/fleet/snmp_exporter.yml
#                       (module printer_v1: the objects of the fleet page, walks with GetNext)
#   tolv -v 2c:         the same poll over SNMPv2c, every table read at once (each GetBulk carries the columns of
#                       all the tables not yet read to their end; GetNext for a printer that refuses GetBulk)
#   snmp_exporter v2c:  module printer_v2c: the same objects, walks with GetBulk (max-repetitions 25)
# 16 printers at a time on each side. The printers are the generated ones of sim/printers/ (SET=generated: the
# two makers' standard-MIB printers take turns) or the 23 recordings of real printers in
# /work/shared/realprinters/, served in place, round robin (SET=recordings: snmpsimd picks a printer's
# recording by the address it was asked on, through links to the recordings in this run's folder).
# The agents (snmpsimd, printer i on process i mod k) and both clients run in a
# network namespace of this script's own: its UDP counters count the exchanges.
# Needs root (ip netns).
#
# tolv's side also says its memory per printer (resident size after the cycle, less an empty fleet's).
# TOLV_ONLY=1 runs tolv's side alone, for the scale figures at 10,000 printers (where the agents' CPU on the same
# two cores sets the cycle's pace, not the poller's).
#
#   bench/run_fleet_bench.sh [PRINTERS=1000] [WORKERS=16] [AGENT_PROCESSES=4] [SET=generated|recordings] [VERSIONS=1,2c]
set -euo pipefail
cd "$(dirname "$0")/.."
printers=${1:-1000}
workers=${2:-16}
processes=${3:-4}
set_name=${4:-generated}
versions=${5:-1,2c}
recordings=${TOLV_RECORDINGS:-/work/shared/realprinters}
case "$set_name" in generated | recordings) ;; *) echo "SET is generated or recordings" >&2; exit 2 ;; esac

if [ -z "${TOLV_FLEET_NETNS:-}" ]; then
  scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/release --target tolv >/dev/null
  namespace=tolv-fleet-$$
  ip netns add "$namespace"
  trap 'ip netns del "$namespace"' EXIT
  ip netns exec "$namespace" ip link set lo up
  TOLV_FLEET_NETNS=$namespace ip netns exec "$namespace" "$0" "$printers" "$workers" "$processes" "$set_name" \
    "$versions"
  exit
fi

# Inside the namespace: printer i is 127.0.(10 + i / 250).(1 + i % 250), port 161;
# the two makers' standard-MIB printers take turns, or the recordings one after another.
state=$(mktemp -d /tmp/tolv-fleet.XXXXXX)
chmod 755 "$state"  # the agents run as nobody
stop_agents() {
  for folder in "$state"/agent-*; do [ -d "$folder" ] && sim/agent.sh stop "$folder"; done
  rm -rf "$state"
}
trap stop_agents EXIT
address() { echo "127.0.$((10 + $1 / 250)).$((1 + $1 % 250))"; }
for ((i = 0; i < printers; i++)); do address "$i"; done >"$state/printers.txt"

# The recordings' agent: snmpsimd numbers its endpoints in order (transport
# 1.3.6.1.6.1.1.N) and serves public/1.3.6.1.6.1.1.N.snmprec to community
# "public" asked on endpoint N: a link to printer i's recording, never a copy
# (snmpsimd picks a data file by the endpoint in its SNMPv1/v2c-only mode).
# That mode never answers a GetBulk it has to cut below --max-varbinds (it
# loops on a fractional count), and stops answering at all: the limit is
# set above any answer of this bench.
start_recordings_agent() {
  local p=$1 folder=$state/agent-$p
  mkdir -p "$folder/data/public" "$folder/cache"
  local endpoints=() n=0
  for ((i = p; i < printers; i += processes, n++)); do
    endpoints+=(--agent-udpv4-endpoint="$(address "$i"):161")
    ln -s "$recordings/$(printf 'printer-%02d' $((i % 23 + 1))).snmprec" \
      "$folder/data/public/1.3.6.1.6.1.1.$n.snmprec"
  done
  chown -R -h nobody:nogroup "$folder/data" "$folder/cache"
  snmpsimd --data-dir="$folder/data" --cache-dir="$folder/cache" "${endpoints[@]}" \
    --process-user=nobody --process-group=nogroup --v2c-arch --max-varbinds=65536 --logging-method=null >"$folder/agent.out" 2>&1 &
  echo $! >"$folder/agent.pid"
  for _ in $(seq 600); do
    snmpget -v2c -c public -t 0.2 -r 0 "$(address "$p")" 1.3.6.1.2.1.1.2.0 >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "snmpsimd did not answer on $(address "$p"):" >&2
  cat "$folder/agent.out" >&2
  return 1
}

echo "starting $printers printers ($set_name) on $processes snmpsimd processes..."
started=$(date +%s)
starting=()
for ((p = 0; p < processes; p++)); do
  if [ "$set_name" = recordings ]; then
    start_recordings_agent "$p" &
    starting+=($!)
    continue
  fi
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
  "$state/printers.txt" "$workers" "$versions" $agent_pids
