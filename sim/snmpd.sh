#!/usr/bin/env bash
# Starts and stops Net-SNMP's agent snmpd with one SNMPv3 user, for the
# cases snmpsimd cannot show (authentication failures that the client
# library reports). Nothing of the system's own snmpd set-up is used.
#
#   sim/snmpd.sh start STATE_DIR ADDRESS PORT   (prints the PID)
#   sim/snmpd.sh restart STATE_DIR              (same engine ID, boots + 1)
#   sim/snmpd.sh stop STATE_DIR                 (the folder goes with it)
#
# A start in a new folder makes a new engine ID; a restart keeps the
# agent's persistent folder, so the engine comes back with its ID and with
# its boots counted up, as a rebooted device does.
# User "tolvuser": SHA "tolv-auth-phrase", AES "tolv-priv-phrase", read-only
# at authPriv.
set -euo pipefail
command=${1:?usage: snmpd.sh start|stop STATE_DIR ...}
state=${2:?state folder}

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sim/pid_file.sh
. "$here/pid_file.sh"
stop_snmpd() { stop_recorded "$state/snmpd.pid" "$state"; }

# Runs the agent on the configuration in the state folder and waits until
# it answers; prints its PID.
run_snmpd() {
  local address=$1 port=$2
  # Configuration from the state folder alone: its snmpd.conf and what the
  # agent keeps of itself in persist/ (engine ID, boots, users).
  SNMPCONFPATH="$state:$state/persist" SNMP_PERSISTENT_DIR="$state/persist" snmpd -f -Lf "$state/snmpd.log" \
    -M /nonexistent -m "" >/dev/null 2>&1 &
  echo $! >"$state/snmpd.pid"
  for _ in $(seq 100); do
    if snmpget -v3 -u tolvuser -l authPriv -a SHA -A tolv-auth-phrase -x AES -X tolv-priv-phrase -t 0.2 -r 0 \
         "$address:$port" 1.3.6.1.2.1.1.5.0 >/dev/null 2>&1; then
      cat "$state/snmpd.pid"
      return 0
    fi
    sleep 0.1
  done
  echo "snmpd did not answer on $address:$port" >&2
  cat "$state/snmpd.log" >&2 || true
  stop_snmpd
  return 1
}

case "$command" in
  start)
    address=${3:?address}
    port=${4:?port}
    stop_snmpd  # an agent an interrupted run left behind in this folder
    mkdir -p "$state/persist"
    cat >"$state/snmpd.conf" <<CONF
agentAddress udp:$address:$port
createUser tolvuser SHA "tolv-auth-phrase" AES "tolv-priv-phrase"
rouser tolvuser priv
sysName tolv-snmpd
CONF
    echo "$address $port" >"$state/endpoint"
    run_snmpd "$address" "$port"
    ;;
  restart)
    read -r address port <"$state/endpoint"
    # Politely, so that the agent writes its boots to the persistent folder.
    pid=$(cat "$state/snmpd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "snmpd $pid did not stop" >&2
      exit 1
    fi
    run_snmpd "$address" "$port"
    ;;
  stop)
    stop_snmpd
    ;;
esac
