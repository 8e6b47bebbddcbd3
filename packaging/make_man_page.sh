#!/usr/bin/env bash
# Writes tolv(1) from what the program itself says: help2man turns
# `tolv --help` into the page, and each command's `--help` becomes a part of
# its COMMANDS section, so the page never says other than the program.
#
#   make_man_page.sh TOLV VERSION OUTPUT.1.gz
set -euo pipefail
tolv=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
version=$2
output=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Run as `tolv` found on PATH, so that its usage lines name it so.
mkdir "$work/bin"
ln -s "$tolv" "$work/bin/tolv"
export PATH="$work/bin:$PATH"

# roff text as it is: a backslash is \e, a line may not start with . or '.
as_roff() { sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"; }

{
  echo "[COMMANDS]"
  for command in $(tolv --help | awk '/^Subcommands:/ { listed = 1; next } listed && NF { print $1 }'); do
    echo ".SS \"tolv $command\""
    echo ".nf"
    tolv "$command" --help | as_roff
    echo ".fi"
  done
  cat <<'TEXT'
[FILES]
.TP
.I /etc/tolv/fleet.yml
the printers and credentials of the fleet service (tolv.service), which
runs \fBtolv serve\fR as the user tolv on http://127.0.0.1:8631/
.TP
.I /usr/share/tolv/prometheus/tolv-alerts.yml
alert rules for Prometheus over the metrics of \fBtolv serve\fR
TEXT
} >"$work/commands.h2m"

help2man --no-info --no-discard-stderr --version-string="$version" \
  --name="shows network printers' options, status and jobs over SNMP, and polls a fleet" \
  --include="$work/commands.h2m" --output="$work/tolv.1" tolv
gzip -9n <"$work/tolv.1" >"$output"
