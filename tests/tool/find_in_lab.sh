#!/usr/bin/env bash
# Runs in the client namespace of the printer lab: `tolv find` over IPv4
# broadcast and IPv6 multicast lists the two printers of the model, the
# one that answered last first; `tolv serve`'s discovery takes no more of
# them than --max-discovered.
set -euo pipefail
tolv=$1
ipv4=$("$tolv" find -t 1.5 -r 0)
echo "$ipv4"
[ "$(echo "$ipv4" | sed -n 2p | awk '{print $1}')" = "10.203.0.22" ]
[ "$(echo "$ipv4" | sed -n 3p | awk '{print $1}')" = "10.203.0.21" ]
echo "$ipv4" | grep -q "^2 printers found on 255.255.255.255"
ipv6=$("$tolv" find -6 -t 1.5 -r 0 --json)
[ "$(echo "$ipv6" | grep -c '"address": "fe80::')" = "2" ]
none=$("$tolv" find -t 1 -r 0 --filter 1.3.6.1.4.1.46712)
echo "$none" | grep -q "^No supported printer answered on 255.255.255.255"

# The fleet holds one discovered printer and logs the one it refused (the
# server listens on the namespace's own loopback and is stopped by PID).
log=$(mktemp)
"$tolv" serve --max-discovered 1 --interval 600 -t 1.5 -r 0 --listen 127.0.0.1:8631 >"$log" 2>&1 &
serve=$!
trap 'kill "$serve" 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 150); do grep -q "^Poll 1:" "$log" && break; sleep 0.1; done
cat "$log"
grep -qE "^Discovery: the fleet is full \(--max-discovered 1\); not added: 10\.203\.0\.2[12]$" "$log"
grep -q "^Poll 1: 1 of 1 printers answered" "$log"
echo "4 passed, 0 failed"
