#!/usr/bin/env bash
# Builds the Debian packages: libtolvcomm1, libtolvprobe1, libtolv-dev and
# tolv (the tool, its man page, the service unit, an example fleet file and
# the alert rules), with CPack in a build folder of their own: the packages
# install under /usr, and they are compiled with Debian's hardening flags.
#
#   scripts/build-packages.sh [BUILD_DIR]     (default build/package)
#
# The .deb files end up in BUILD_DIR/packages.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}

if [ ! -f "$build/CMakeCache.txt" ]; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DTOLV_BUILD_TESTS=OFF -DTOLV_PACKAGE=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
rm -rf "$build/packages/_CPack_Packages"
ls "$build"/packages/*.deb
