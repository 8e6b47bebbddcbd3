#!/usr/bin/env bash
# Runs in the client namespace of the printer lab: `tolv find` over IPv4
# broadcast and IPv6 multicast lists the two printers of the model, the
# one that answered last first.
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
echo "3 passed, 0 failed"
