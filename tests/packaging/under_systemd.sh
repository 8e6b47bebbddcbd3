#!/usr/bin/env bash
# Inside check_packages.sh's scratch root, with systemd booted as the init
# of its own namespaces: starts tolv.service as systemd starts it (its user,
# its sandbox, its system call filter), reads /metrics, and stops it. Ends
# the namespace by powering its systemd off.
#
#   under_systemd.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
agent=/var/tmp/tolv-agent
finish() {
  "$source_dir/sim/agent.sh" stop "$agent" >/dev/null 2>&1
  echo "$1"
  systemctl poweroff --force --force >/dev/null 2>&1
}
fail() { systemctl status --no-pager tolv.service | tail -20; finish "FAILED: $*"; exit 1; }

for _ in $(seq 300); do
  case $(systemctl is-system-running 2>/dev/null) in running | degraded) break ;; esac
  sleep 0.2
done
"$source_dir/sim/agent.sh" start "$agent" 127.0.0.2 161 "$source_dir/sim/printers/qt58" >/dev/null ||
  fail "the simulated printer did not start"

systemctl start tolv.service || fail "systemctl start tolv"
listen=$(systemctl show -p ExecStart --value tolv.service | grep -o -- '--listen [^ ;]*' | cut -d' ' -f2)
metrics=
for _ in $(seq 150); do
  metrics=$(curl -sf "http://$listen/metrics" || true)
  grep -q '^tolv_printer_up{printer="127.0.0.2"} 1' <<<"$metrics" && break
  sleep 0.2
done
grep -q '^tolv_printer_up{printer="127.0.0.2"} 1' <<<"$metrics" || fail "no metrics of 127.0.0.2 on $listen"

pid=$(systemctl show -p MainPID --value tolv.service)
status=$(cat "/proc/$pid/status")
grep -q "^Uid:[[:space:]]$(id -u tolv)[[:space:]]" <<<"$status" || fail "not run as the user tolv"
grep -q '^NoNewPrivs:[[:space:]]1$' <<<"$status" || fail "may gain privileges"
grep -q '^CapBnd:[[:space:]]0*$' <<<"$status" || fail "has capabilities in its bounding set"
grep -q '^Seccomp:[[:space:]]2$' <<<"$status" || fail "runs without its system call filter"

started=$(date +%s%N)
systemctl stop tolv.service
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$(systemctl show -p Result --value tolv.service)" = success ] || fail "the stop was not clean"
finish "passed: tolv.service answered /metrics on $listen as tolv, sandboxed; systemctl stop took $took ms"
