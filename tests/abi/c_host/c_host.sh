#!/usr/bin/env bash
# Runs inside the printer lab: the C host's session, then Net-SNMP's
# snmpget sees the job the host cancelled (its cancel object reads 1414).
set -euo pipefail
"$1" "$2"
value=$(snmpget -v1 -c private -Oqv -t 2 10.203.0.21 1.3.6.1.4.1.46712.8.76.3.2.1.1.101.8.83.69.67.85.82.69.48.49)
echo "cancel object of SECURE01: $value"
[ "$value" = "1414" ]
