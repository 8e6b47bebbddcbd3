#!/usr/bin/env bash
# Protocol availability on hosts the test builds as network namespaces:
# each runs the probe and must print what its interfaces allow. The
# namespaces are always deleted again.
#
#   tests/netns/availability.sh PROBE
set -uo pipefail
probe=${1:?probe}
tag="tva$$"
namespaces=()

teardown() {
  for ns in "${namespaces[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
}
trap teardown EXIT

fail() {
  echo "availability: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "network namespaces need root"

# Makes the namespace $tag$1 (recorded for the teardown) and names it in $host.
new_host() {
  host="$tag$1"
  ip netns add "$host" || fail "cannot create namespace $host"
  namespaces+=("$host")
  ip -n "$host" link set lo up
  ip netns exec "$host" sysctl -qw net.ipv6.conf.all.accept_dad=0 net.ipv6.conf.default.accept_dad=0
}

failures=0
expect() {
  local what=$1 ns=$2 wanted=$3 got
  got=$(ip netns exec "$ns" "$probe") || fail "$what: the probe failed"
  if [ "$got" = "$wanted" ]; then
    echo "ok   $what: $got"
  else
    echo "FAIL $what: $got, wanted $wanted"
    failures=$((failures + 1))
  fi
}

# Loopback only: no adapter counts.
new_host lo
loopback=$host
expect "only loopback" "$loopback" "IPv4=0 IPv6=0 IPX=0"

# A link without an IPv4 address: IPv6 (link-local) but no IPv4.
new_host n4
no_ipv4=$host
ip -n "$no_ipv4" link add eth0 type veth peer name eth1 || fail "cannot create a veth pair"
ip -n "$no_ipv4" link set eth0 up
ip -n "$no_ipv4" link set eth1 up
expect "a link without IPv4" "$no_ipv4" "IPv4=0 IPv6=1 IPX=0"

# An IPv6 tunnel only (a layer-3 tun device with a global address).
new_host tn
tunnel=$host
ip netns exec "$tunnel" ip tuntap add dev tun6 mode tun || fail "cannot create a tun device"
ip -n "$tunnel" addr add 2001:db8::1/64 dev tun6
ip -n "$tunnel" link set tun6 up
expect "an IPv6 tunnel only" "$tunnel" "IPv4=0 IPv6=0 IPX=0"

# A normal link with both.
new_host bo
both=$host
ip -n "$both" link add eth0 type veth peer name eth1 || fail "cannot create a veth pair"
ip -n "$both" addr add 10.204.0.2/24 dev eth0
ip -n "$both" link set eth0 up
ip -n "$both" link set eth1 up
expect "a veth pair with IPv4" "$both" "IPv4=1 IPv6=1 IPX=0"

[ "$failures" -eq 0 ] || exit 1
echo "4 passed, 0 failed"
