#!/usr/bin/env bash
# The checks of check_packages.sh inside its scratch root: runs as root in a
# throw-away overlay of the machine's root, with a network namespace of its
# own (loopback only), so that installing, the service's user and the
# service's traffic all stay in there.
#
#   in_scratch_root.sh PACKAGE_DIR SOURCE_DIR
set -euo pipefail
packages=$1
source_dir=$2
work=$(mktemp -d)
chmod 755 "$work"  # the simulated printer runs as nobody
agent=$work/agent
cleanup() {
  "$source_dir/sim/agent.sh" stop "$agent" || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "-- dpkg -i: the packages and their maintainer scripts"
dpkg -i "$packages"/*.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
getent passwd tolv | grep -q ':/nonexistent:/usr/sbin/nologin$' || fail "no system user tolv: $(getent passwd tolv)"
[ "$(stat -c '%U:%G %a' /etc/tolv/fleet.yml)" = "tolv:tolv 600" ] ||
  fail "/etc/tolv/fleet.yml is $(stat -c '%U:%G %a' /etc/tolv/fleet.yml), not tolv:tolv 600"
dpkg-query -W -f='${Conffiles}\n' tolv | grep -q '^ /etc/tolv/fleet.yml ' || fail "fleet.yml is not a conffile"
man -w tolv >/dev/null || fail "no man page tolv(1)"

echo "-- the printer the checks read: a simulated one on port 161 of 127.0.0.2, in this namespace"
"$source_dir/sim/agent.sh" start "$agent" 127.0.0.2 161 "$source_dir/sim/printers/qt58" >/dev/null
expected="SysName=QT58-3F-EAST NumberOfInputTray=5 DuplexModule=1 Scanner=1 copy=QT58-3F-EAST"

echo "-- a program built against libtolv-dev: its CMake package, then its .pc file"
cmake -S "$source_dir/tests/abi/consumer" -B "$work/consumer" -G Ninja >/dev/null
cmake --build "$work/consumer" >/dev/null
[ "$("$work/consumer/consumer" 127.0.0.2)" = "$expected" ] || fail "the consumer built with CMake read wrong"
# shellcheck disable=SC2046 # pkg-config's words are options
g++ -std=c++17 -Wall -Wextra -Werror -o "$work/consumer-pc" "$source_dir/tests/abi/consumer/consumer.cpp" \
  $(pkg-config --cflags --libs tolvprobe)
[ "$("$work/consumer-pc" 127.0.0.2)" = "$expected" ] || fail "the consumer built with pkg-config read wrong"

echo "-- the unit: systemd-analyze verify and security"
unit=/lib/systemd/system/tolv.service
systemd-analyze verify "$unit" || fail "systemd-analyze verify refuses $unit"
rating=$(systemd-analyze security --offline=true --no-pager "$unit" | grep 'Overall exposure level')
echo "$rating"
[[ "$rating" =~ ([0-9.]+)\ (SAFE|OK) ]] || fail "the unit is not rated OK or better"
systemctl enable tolv.service >/dev/null 2>&1
[ -L /etc/systemd/system/multi-user.target.wants/tolv.service ] || fail "systemctl enable tolv made no link"

echo "-- a changed fleet file survives reinstalling the package"
cp "$source_dir/tests/packaging/loopback_fleet.yml" /etc/tolv/fleet.yml
cp /etc/tolv/fleet.yml "$work/fleet.yml"
dpkg -i "$packages"/tolv_*.deb >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "reinstalling tolv"; }
cmp -s /etc/tolv/fleet.yml "$work/fleet.yml" || fail "reinstalling replaced the changed fleet file"
[ "$(stat -c '%U:%G %a' /etc/tolv/fleet.yml)" = "tolv:tolv 600" ] || fail "reinstalling changed the fleet file's owner"

echo "-- removing and purging"
dpkg --purge tolv libtolv-dev libtolvprobe1 libtolvcomm1 >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "purge"; }
[ ! -e /etc/tolv/fleet.yml ] || fail "purging left /etc/tolv/fleet.yml"
echo "packages: all checks passed"
