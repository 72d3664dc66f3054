#!/usr/bin/env bash
# Makes the Debian package of Tarnwick from a Release build in build-package/, checks it
# with lintian, appstreamcli and desktop-file-validate, and prints its path as the last
# line. Installs what it needs first (Debian packages, as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"

# dpkg-dev and file find the libraries the programs need for the package's Depends.
"$root/scripts/setup.sh" package

# Debian's own compiler and linker flags with every hardening; configured every time so
# that a change of them reaches the build.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -- --quiet

log="$build/cpack.log"
rm -f "$build"/tarnwick_*.deb
if ! (cd "$build" && cpack -G DEB) >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
debs=("$build"/tarnwick_*.deb)
deb=${debs[0]}

# The package's own files, checked where a desktop reads them.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
if ! appstreamcli validate --no-net --no-color "$unpacked"/usr/share/metainfo/*.metainfo.xml \
    >"$build/appstream.log"; then
    cat "$build/appstream.log" >&2
    exit 1
fi
# Warnings are listed, errors fail. Run as root, lintian says so; that is no fault here.
status=0
lintian --fail-on error "$deb" >"$build/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$build/lintian.log" || true
if ((status)); then
    echo "lintian found errors in $deb" >&2
    exit 1
fi

echo "$deb"
