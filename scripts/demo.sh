#!/usr/bin/env bash
# The main job: shows a newcomer what the plug-in does with a printer.
# Installs what is missing, builds, starts the simulated printers on
# loopback, and runs tolv through a host's whole session: discovery (in a
# lab of network namespaces, so the broadcast stays on this machine),
# binding, options, status, jobs, a cancel, the same status over SNMPv3,
# a printer of another vendor, and a fleet with its page and metrics. Stops every agent and removes the lab
# at the end; nothing stays running. Needs root (port 161, namespaces).
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n\033[1m== %s\033[0m\n' "$*"; }
show() { printf '$ %s\n' "$*"; "$@"; }

step "Installing what is missing and building"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null
tolv=build/release/tools/tolv/tolv
echo "built: $(ls build/release/src/libtolvprobe.so.* build/release/src/libtolvcomm.so.* | head -2 | xargs) and $tolv"

state=$(mktemp -d -u /tmp/tolv-demo.XXXXXX)
trap 'sim/printers.sh stop "$state"' EXIT
step "Starting the simulated printers (snmpsimd on port 161 of loopback addresses)"
sim/printers.sh start "$state"

step "Discovery: one broadcast in a lab of network namespaces (two printers of the model, one of another vendor, a near-miss)"
show tests/netns/lab.sh tests/netns/printers.lab "$tolv" find -t 1.5 -r 0
echo "(the same over IPv6 multicast to ff02::1)"
tests/netns/lab.sh tests/netns/printers.lab "$tolv" find -6 -t 1.5 -r 0

step "Binding the printer and reading its installed options"
show "$tolv" options 127.0.0.2

step "Its status: identity, state and errors, page counters, supplies, trays, alerts, storage, devices"
show "$tolv" status 127.0.0.2

step "Its jobs, with the printer's own texts in its character set (UTF-8)"
show "$tolv" jobs 127.0.0.2
show "$tolv" charset 127.0.0.2

step "Cancelling the secure print job: the job's cancel object on the printer before and after"
cancel_object=1.3.6.1.4.1.46712.8.76.3.2.1.1.101.8.83.69.67.85.82.69.48.49
show "$tolv" get 127.0.0.2 "$cancel_object" -c private
show "$tolv" cancel 127.0.0.2 SECURE01
show "$tolv" get 127.0.0.2 "$cancel_object" -c private

step "The same status over SNMPv3 (user operator, SHA authentication, AES privacy)"
show "$tolv" status 127.0.0.2 -v 3 -u operator -l authPriv -a SHA -A operator-auth-key -x AES -X operator-priv-key \
  -n public

step "A printer of another maker: refused by the model's reading, read through the standard MIBs with --any-model"
show "$tolv" status 127.0.0.3 || true
show "$tolv" find --dest 127.0.0.3 --any-model
show "$tolv" status 127.0.0.3 --any-model
echo "(an ink printer of a third maker that leaves columns out, as real printers do)"
show "$tolv" status 127.0.0.10 --any-model

step "What the people who look after a fleet read: identity, page counters, supply states and alerts in words"
show "$tolv" status 127.0.0.21 --any-model

step "A printer that leaves objects and columns out still shows its rows; silence is a time-out"
show "$tolv" status 127.0.0.7
show "$tolv" status 127.0.0.99 -t 0.5 -r 0 || true

step "For scripts: every command speaks JSON"
show "$tolv" charset 127.0.0.2 --json

# The fleet page's rows as text.
fleet_rows=$(cat <<'PY'
import json, sys
for p in json.load(sys.stdin)["printers"]:
    toner = p["lowestToner"]
    toner = f'{toner["description"]} {toner["percent"]}%' if toner else ""
    words = p["error"] or ", ".join((p["errors"] or []) + list(p["failedSections"].values()))
    print(f'  {p["attention"]:12s} {p["address"]:11s} {p["name"] or p["model"]:18.18s} {toner:24s} {words}')
PY
)
step "A fleet: tolv serve polls the printers in the background (started for a moment here, then stopped)"
log=$(mktemp /tmp/tolv-demo-serve.XXXXXX)
serve=("$tolv" serve --dest 127.0.0.2 127.0.0.3 127.0.0.10 127.0.0.11 127.0.0.99 --interval 30 -t 1 -r 0
       --listen 127.0.0.1:18631)
printf '$ %s &\n' "${serve[*]}"
"${serve[@]}" >"$log" &
server=$!  # the server itself, stopped by this PID
trap 'kill "$server" 2>/dev/null || true; rm -f "$log"; sim/printers.sh stop "$state"' EXIT
for _ in $(seq 100); do grep -q "^Poll 1:" "$log" && break; sleep 0.1; done
cat "$log"
echo "The fleet page (http://127.0.0.1:18631/) shows, attention first:"
curl -s http://127.0.0.1:18631/api/fleet | python3 -c "$fleet_rows"
shot=build/release/fleet-page.png
chromium --headless --no-sandbox --disable-gpu --window-size=1400,800 --virtual-time-budget=4000 \
  --screenshot="$shot" http://127.0.0.1:18631/ >/dev/null 2>&1 && echo "(a screenshot of it: $shot)"
echo "Prometheus scrapes /metrics; three of its lines:"
curl -s http://127.0.0.1:18631/metrics |
  grep -E '^tolv_printer_(supply_level_ratio\{printer="127.0.0.2",supply="Black|up\{printer="127.0.0.99"|read_errors\{printer="127.0.0.11",section="alerts")'
kill "$server"
wait "$server" 2>/dev/null || true
echo "To look yourself: sim/printers.sh start /tmp/printers; $tolv serve --dest 127.0.0.2 127.0.0.3 127.0.0.10"
echo "then open http://127.0.0.1:8631/ (docs/fleet-page.png and docs/printer-page.png show the pages)."

step "Done"
echo "The printers stop and the lab is gone. tolv --help lists every command."
