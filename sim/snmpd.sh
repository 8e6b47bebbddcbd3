#!/usr/bin/env bash
# Starts and stops Net-SNMP's agent snmpd with one SNMPv3 user, for the
# cases snmpsimd cannot show (authentication failures that the client
# library reports, many engines). Nothing of the system's own snmpd set-up
# is used.
#
#   sim/snmpd.sh start STATE_DIR ADDRESS PORT   (prints the PID)
#   sim/snmpd.sh restart STATE_DIR              (same engine ID, boots + 1)
#   sim/snmpd.sh stop STATE_DIR                 (the folder goes with it)
#   sim/snmpd.sh start-engines STATE_DIR NETWORK COUNT PORT
#       COUNT agents, each an engine of its own, on NETWORK.1 to
#       NETWORK.COUNT (NETWORK: the first three octets of an IPv4 address)
#   sim/snmpd.sh stop-engines STATE_DIR         (stops them all at once)
#
# A start in a new folder makes a new engine ID; a restart keeps the
# agent's persistent folder, so the engine comes back with its ID and with
# its boots counted up, as a rebooted device does.
# User "tolvuser": SHA "tolv-auth-phrase", AES "tolv-priv-phrase", read-only
# at authPriv.
set -euo pipefail
command=${1:?usage: snmpd.sh start|restart|stop|start-engines|stop-engines STATE_DIR ...}
state=${2:?state folder}

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=sim/pid_file.sh
. "$here/pid_file.sh"
stop_snmpd() { stop_recorded "$state/snmpd.pid" "$state"; }

# The agent's configuration, in its folder (which holds persist/ already).
# Shell built-ins only: many agents are configured in a row.
write_config() {
  local folder=$1 address=$2 port=$3
  printf '%s\n' "agentAddress udp:$address:$port" \
    'createUser tolvuser SHA "tolv-auth-phrase" AES "tolv-priv-phrase"' \
    "rouser tolvuser priv" "sysName tolv-snmpd" >"$folder/snmpd.conf"
  echo "$address $port" >"$folder/endpoint"
}

# Runs the agent on the configuration in its folder (further snmpd options
# after the folder) and records its PID there.
launch_snmpd() {
  local folder=$1
  shift
  # Configuration from the folder alone: its snmpd.conf and what the agent
  # keeps of itself in persist/ (engine ID, boots, users).
  SNMPCONFPATH="$folder:$folder/persist" SNMP_PERSISTENT_DIR="$folder/persist" snmpd -f -Lf "$folder/snmpd.log" \
    -M /nonexistent -m "" "$@" >/dev/null 2>&1 &
  echo $! >"$folder/snmpd.pid"
}

# Runs the agent and waits until it answers; prints its PID.
run_snmpd() {
  local address=$1 port=$2
  launch_snmpd "$state"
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

stop_engines() { stop_all_recorded "$state" "$state"/*/snmpd.pid; }

# Starts every engine at once, then waits until each has opened its port:
# it logs its version once it serves requests.
start_engines() {
  local network=$1 count=$2 port=$3 agent pid
  stop_engines  # agents an interrupted run left behind in this folder
  # shellcheck disable=SC2046 # one folder per agent
  mkdir -p $(seq -f "$state/%g/persist" "$count")
  for agent in $(seq "$count"); do
    write_config "$state/$agent" "$network.$agent" "$port"
    # Only what the requests read (system group, engine and packet counts)
    # and the user's access: many agents start faster so.
    launch_snmpd "$state/$agent" -I system_mib,snmp_mib,snmpEngine,usmConf,usmUser,vacm_conf
  done
  for agent in $(seq "$count"); do
    for _ in $(seq 200); do
      grep -qs "NET-SNMP version" "$state/$agent/snmpd.log" && continue 2
      read -r pid <"$state/$agent/snmpd.pid"
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    echo "snmpd did not start on $network.$agent:$port" >&2
    cat "$state/$agent/snmpd.log" >&2 || true
    stop_engines
    return 1
  done
}

case "$command" in
  start)
    address=${3:?address}
    port=${4:?port}
    stop_snmpd  # an agent an interrupted run left behind in this folder
    mkdir -p "$state/persist"
    write_config "$state" "$address" "$port"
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
  start-engines)
    start_engines "${3:?network}" "${4:?count}" "${5:?port}"
    ;;
  stop-engines)
    stop_engines
    ;;
  *)
    echo "unknown command $command" >&2
    exit 2
    ;;
esac
