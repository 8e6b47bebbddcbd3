#!/usr/bin/env bash
# The 23 recordings of real printers (/work/shared/realprinters, served in place through links), each on an
# agent of its own address, checked and measured:
#   check:     every table family of each printer reads with the same result code and records, byte for byte,
#              as bound (SNMPv1, GetNext), over SNMPv2c with GetBulk, and read at once first
#              (printer_tests' BulkReading.RecordedPrintersReadAsWithGetNext)
#   exchanges: `tolv serve -v 2c` polls the 23 printers one at a time; the SNMP exchanges per printer of its steady polls
#              (the second and third: the page's options and character sets come from the first), counted as
#              this namespace's UDP datagrams, halved
# The agents are snmpsimd in its SNMPv1/v2c-only mode with its default answer limit (64 bindings; MAX_VARBINDS
# sets another), which stops answering for good when it must cut a GetBulk answer: a printer that stops
# answering fails the check. Run it inside a network namespace of your own (it uses port 161 of 127.0.1.x):
#
#   ip netns exec NAMESPACE bench/run_recordings_check.sh [BUILD_DIR=build/release] [SERVE_OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
shift $(($# > 0 ? 1 : 0))
recordings=${TOLV_RECORDINGS:-/work/shared/realprinters}
count=23

state=$(mktemp -d /tmp/tolv-recordings.XXXXXX)
chmod 755 "$state"  # the agent runs as nobody
agent_pid=
serve_pid=
stop() {  # by PID, at last with SIGKILL: an agent busy on an answer may outlive SIGTERM
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
}
finish() {
  stop "$serve_pid"
  stop "$agent_pid"
  rm -rf "$state"
}
trap finish EXIT INT TERM

# snmpsimd numbers its endpoints in order (transport 1.3.6.1.6.1.1.N) and, in its SNMPv1/v2c-only mode,
# serves public/1.3.6.1.6.1.1.N.snmprec to community "public" asked on endpoint N: a link to a recording.
mkdir -p "$state/data/public" "$state/cache"
endpoints=()
printers=()
for ((i = 0; i < count; i++)); do
  address=127.0.1.$((i + 1))
  name=$(printf 'printer-%02d' $((i + 1)))
  endpoints+=(--agent-udpv4-endpoint="$address:161")
  printers+=("$name=$address")
  ln -s "$recordings/$name.snmprec" "$state/data/public/1.3.6.1.6.1.1.$i.snmprec"
  echo "$address" >>"$state/printers.txt"
done
chown -R -h nobody:nogroup "$state/data" "$state/cache"
snmpsimd --data-dir="$state/data" --cache-dir="$state/cache" "${endpoints[@]}" --process-user=nobody \
  --process-group=nogroup --v2c-arch ${MAX_VARBINDS:+--max-varbinds=$MAX_VARBINDS} --logging-method=null \
  >"$state/agent.out" 2>&1 &
agent_pid=$!
for _ in $(seq 600); do
  snmpget -v2c -c public -t 0.2 -r 0 127.0.1.$count 1.3.6.1.2.1.1.2.0 >/dev/null 2>&1 && break
  sleep 0.2
done

echo "== the same records in every reading"
if [ -x "$build/tests/printer/printer_tests" ]; then
  TOLV_RECORDED_PRINTERS=$(IFS=,; echo "${printers[*]}") "$build/tests/printer/printer_tests" \
    --gtest_filter='BulkReading.RecordedPrintersReadAsWithGetNext' --gtest_brief=1
else
  echo "(no $build/tests/printer/printer_tests: not checked)"
fi

echo "== exchanges per printer, tolv serve -v 2c $*"
udp_out() { awk '/^Udp:/ { if (names) { print $5; exit } names = 1 }' /proc/net/snmp; }
"$build/tools/tolv/tolv" serve --no-discovery --printers "$state/printers.txt" --interval 2 \
  --workers 1 --listen 127.0.0.1:18690 -v 2c -t 5 -r 1 "$@" >"$state/serve.log" 2>&1 &
serve_pid=$!
wait_for_poll() {
  for _ in $(seq 1200); do
    grep -q "^Poll $1: " "$state/serve.log" && return 0
    sleep 0.05
  done
  cat "$state/serve.log" >&2
  return 1
}
wait_for_poll 1
before=$(udp_out)
wait_for_poll 3
after=$(udp_out)
grep "^Poll \|GetBulk" "$state/serve.log"
echo "steady polls: $(((after - before) / 2)) exchanges for $count printers x 2 polls =" \
  "$(awk -v d=$((after - before)) -v n=$count 'BEGIN { printf "%.1f", d / 2 / n / 2 }') a printer"
echo "== every printer still answers"
silent=0
for ((i = 1; i <= count; i++)); do
  snmpget -v2c -c public -t 1 -r 1 127.0.1.$i 1.3.6.1.2.1.1.3.0 >/dev/null 2>&1 || { echo "127.0.1.$i silent"; silent=1; }
done
[ "$silent" -eq 0 ] && echo "all $count answer"
exit "$silent"
