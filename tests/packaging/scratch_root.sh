#!/usr/bin/env bash
# Run by check_packages.sh inside new mount and network namespaces (and a
# PID namespace for systemd): makes SCRATCH/root an overlay of this
# machine's root whose changes go to a tmpfs, so that everything done in it
# is gone with the namespaces, then
#   checks   runs in_scratch_root.sh in it;
#   systemd  installs the packages in it, writes a fleet of one simulated
#            printer, and boots systemd in it as this PID namespace's init,
#            with under_systemd.sh waiting for it (its output in RESULT/output).
#
#   scratch_root.sh SCRATCH PACKAGE_DIR SOURCE_DIR checks|systemd [RESULT_DIR]
set -euo pipefail
scratch=$1 packages=$2 source_dir=$3 mode=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$scratch/root

mount --make-rprivate /
mount -t tmpfs tolv-scratch "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
# The checkout and the packages may lie under /tmp (a CI clone does): they
# stay in sight through the fresh /tmp.
for dir in "$source_dir" "$packages"; do
  mkdir -p "$root$dir"
  mount --bind "$dir" "$root$dir"
done
ip link set lo up

if [ "$mode" = checks ]; then
  exec chroot "$root" "$here/in_scratch_root.sh" "$packages" "$source_dir"
fi

result=$5
chroot "$root" dpkg -i "$packages"/*.deb >/dev/null
chroot "$root" install -o tolv -g tolv -m 0600 "$here/loopback_fleet.yml" /etc/tolv/fleet.yml
# systemd's sandboxing makes user namespaces, which a chroot may not:
# the scratch root becomes this namespace's root instead.
mkdir "$root/run/tolv-check"
mount --bind "$result" "$root/run/tolv-check"
mkdir -p "$root/.old-root"
cd "$root"
pivot_root . .old-root
cd /
umount -l /.old-root
"$here/under_systemd.sh" "$source_dir" >/run/tolv-check/output 2>&1 &
# Only what the check needs: no other service of this machine starts.
exec /lib/systemd/systemd --system --unit=basic.target --log-target=null --show-status=no </dev/null >/dev/null 2>&1
