#!/usr/bin/env bash
# Starts and stops the simulated printers where the plug-in looks for them:
# SNMP port 161 of their own loopback addresses (the supported model also
# on [::1]:161). Each printer is an snmpsimd agent serving its folder of
# sim/printers/.
#
#   sim/printers.sh start STATE_DIR   starts every printer, waits until each answers
#   sim/printers.sh stop STATE_DIR    stops them (by the PIDs recorded in STATE_DIR)
#   sim/printers.sh list              prints "name address" per printer
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# name, IPv4 address, extra endpoints
printers=(
  "qt58 127.0.0.2 --agent-udpv6-endpoint=[::1]:161 --v3-user=operator --v3-auth-key=operator-auth-key --v3-auth-proto=SHA --v3-priv-key=operator-priv-key --v3-priv-proto=AES"
  "other-vendor 127.0.0.3"
  "near-miss 127.0.0.4"
  "qt58-edge 127.0.0.5"
  "hostile 127.0.0.6"
  "qt58-sparse 127.0.0.7"
  "qt58-short 127.0.0.8"
  "qt58-busy 127.0.0.9"
  "inkjet 127.0.0.10"
  "qt58-numbered 127.0.0.20"
  "colour-laser 127.0.0.21"
  "qt58-refusing 127.0.0.11"
  "qt58-sjis 127.0.0.40"
  "utf16-laser 127.0.0.41"
  "qt58-utf16 127.0.0.46"
  "qt58-mixed-ids 127.0.0.56"
  "qt58-unpaired 127.0.0.57"
)

command=${1:?usage: printers.sh start|stop STATE_DIR | list}

stop_all() {
  local state=$1
  for entry in "${printers[@]}"; do
    read -r name _ <<<"$entry"
    "$here/agent.sh" stop "$state/$name" &
  done
  wait
  rm -rf "$state"
}

case "$command" in
  list)
    for entry in "${printers[@]}"; do
      read -r name address _ <<<"$entry"
      echo "$name $address"
    done
    ;;
  start)
    state=${2:?state folder}
    mkdir -p "$state"
    pids=()
    for entry in "${printers[@]}"; do
      read -r name address extra <<<"$entry"
      # shellcheck disable=SC2086 # extra holds whole options
      "$here/agent.sh" start "$state/$name" "$address" 161 "$here/printers/$name" $extra \
        >"$state/$name.started" 2>&1 &
      pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    if [ "$failed" -ne 0 ]; then
      cat "$state"/*.started >&2
      stop_all "$state"
      exit 1
    fi
    for entry in "${printers[@]}"; do
      read -r name address _ <<<"$entry"
      echo "$name on $address:161 (pid $(cat "$state/$name/agent.pid"))"
    done
    ;;
  stop)
    stop_all "${2:?state folder}"
    ;;
  *)
    echo "unknown command $command" >&2
    exit 2
    ;;
esac
