#!/usr/bin/env bash
# Installs the build into a scratch prefix, builds the consumer project
# against it through the CMake package, and runs it against a printer.
#
#   installed_consumer.sh BUILD_DIR PRINTER_ADDRESS EXPECTED_OUTPUT
set -euo pipefail
build=$1
address=$2
expected=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/tolv-consumer.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$here/consumer" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
test -f "$scratch/prefix/lib/pkgconfig/tolvprobe.pc" || { echo "no tolvprobe.pc installed"; exit 1; }
output=$(LD_LIBRARY_PATH="$scratch/prefix/lib" "$scratch/build/consumer" "$address")
echo "$output"
[ "$output" = "$expected" ]
# The installed tolv finds the installed plug-in beside it.
test -f "$scratch/prefix/include/tolvprobe/jov.h" || { echo "no jov.h installed"; exit 1; }
"$scratch/prefix/bin/tolv" charset "$address" --json | grep -q '"vendor": 106'
echo "installed tolv reads $address"
rm -rf "$scratch/build"  # the scratch prefix goes with the trap
