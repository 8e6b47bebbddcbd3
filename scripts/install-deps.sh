#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing:
# one line per set of packages; the package manager's own output goes to a
# log that is shown only when the install fails.
set -euo pipefail

# name of the set, then its packages
package_sets=(
  "build tools|build-essential cmake ninja-build clang libclang-rt-14-dev binutils"
  "test and benchmark libraries|libgtest-dev libgmock-dev libbenchmark-dev"
  "SNMP: Net-SNMP's library, tools and agent, and snmpsim|libsnmp-dev snmp snmpd snmpsim iproute2"
  "tolv's libraries|libcli11-dev nlohmann-json3-dev libmicrohttpd-dev libgnutls28-dev prometheus-cpp-dev libssl-dev openssl"
  "Prometheus and snmp_exporter, the fleet's peers|prometheus prometheus-snmp-exporter"
  "a headless browser for the page tests|chromium chromium-driver python3-selenium curl"
  "the fleet file|libyaml-cpp-dev"
  "Debian packages and the service unit (CPack, lintian, tolv.1, systemd-analyze)|dpkg-dev lintian help2man man-db systemd adduser"
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
log=$(mktemp /tmp/tolv-install.XXXXXX)
trap 'rm -f "$log"' EXIT
updated=0

for entry in "${package_sets[@]}"; do
  name=${entry%%|*}
  read -r -a packages <<<"${entry#*|}"
  missing=()
  for package in "${packages[@]}"; do installed "$package" || missing+=("$package"); done
  [ ${#missing[@]} -eq 0 ] && continue
  echo "installing $name: ${missing[*]}"
  if [ "$updated" -eq 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq >>"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    updated=1
  fi
  if ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: installing $name failed (the package manager's output is above)" >&2
    exit 1
  fi
done
