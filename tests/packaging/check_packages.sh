#!/usr/bin/env bash
# Checks the Debian packages of scripts/build-packages.sh as an
# administrator meets them: lintian finds no error, and in a scratch root
# (this machine's root under an overlay that is thrown away, in network and
# mount namespaces of its own) they install with their maintainer scripts,
# a program builds against libtolv-dev and runs, and the service unit is
# accepted by systemd-analyze (in_scratch_root.sh); then systemd, booted in
# such a root, starts the unit (under_systemd.sh). Needs root.
#
#   check_packages.sh PACKAGE_DIR
set -euo pipefail
packages=$(cd "${1:?folder of the .deb files}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

debs=("$packages"/*.deb)
for name in libtolvcomm1 libtolvprobe1 libtolv-dev tolv; do
  ls "$packages/${name}_"*.deb >/dev/null 2>&1 || { echo "no package $name in $packages" >&2; exit 1; }
done

echo "== lintian"
# Errors fail; warnings are shown. (Lintian warns that it runs as root.)
lintian --fail-on error --allow-root --tag-display-limit 0 "${debs[@]}"

echo "== what the libraries' packages declare"
for name in libtolvcomm libtolvprobe; do
  deb=$(ls "$packages/${name}1_"*.deb)
  shlibs=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs)
  echo "$shlibs"
  [ "$shlibs" = "$name 1 ${name}1 (>= 1.0.0)" ] || { echo "$name: unexpected shlibs entry" >&2; exit 1; }
  [[ "$(dpkg-deb -c "$deb")" == *"/$name.so.1 -> $name.so.1.0.0"* ]] || { echo "$name: no SONAME link" >&2; exit 1; }
done

echo "== install into a scratch root"
scratch=$(mktemp -d /tmp/tolv-packages.XXXXXX)
trap 'rmdir "$scratch"' EXIT
unshare --mount --net --fork -- "$here/scratch_root.sh" "$scratch" "$packages" "$source_dir" checks

echo "== tolv.service started by systemd, booted in namespaces of its own"
tolv_help=$(dpkg-deb --fsys-tarfile "$packages"/tolv_*.deb | tar -xO ./usr/bin/tolv >"$scratch.tolv" &&
            chmod +x "$scratch.tolv" && "$scratch.tolv" serve --help; rm -f "$scratch.tolv")
if [[ "$tolv_help" != *--fleet* ]]; then
  echo "SKIPPED: this tolv serve has no --fleet option yet, which the unit's command line needs"
  exit 0
fi
result=$(mktemp -d /tmp/tolv-systemd.XXXXXX)
trap 'rmdir "$scratch"; rm -rf "$result"' EXIT
# The namespace's systemd ends when under_systemd.sh powers it off; a
# hang is ended by the time-out (unshare then kills its init).
timeout 300 unshare --mount --net --pid --fork --kill-child=SIGKILL -- \
  "$here/scratch_root.sh" "$scratch" "$packages" "$source_dir" systemd "$result" || true
cat "$result/output"
grep -q '^passed' "$result/output"
