#!/usr/bin/env bash
# Builds the Debian package: a Release build of the installed programs in build-release/ (or the
# folder given), then cpack -G DEB there. Install it with: sudo apt install ./build-release/tobrin_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-release}")
jobs="${TOBRIN_JOBS:-2}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
# Only what the package holds: the tests and benches are not built for it.
cmake --build "$build" -j "$jobs" --target tobrin tobrin-initdb tobrin_icons
rm -f "$build"/tobrin_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/tobrin_*.deb)
dpkg-deb --field "$deb" Package Version Depends
echo "package: $deb"
