#!/usr/bin/env bash
# Builds the Debian package build/package/tambrilo_VERSION-REVISION_ARCH.deb from an
# optimised build, with the same rules as `cmake --install`, and checks it
# with lintian, which fails the build on any error. Needs only the packages
# that `scripts/install-deps.sh package` installs (as root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
rm -f build/package/tambrilo_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/package/tambrilo_*.deb)
lintian --fail-on error "$deb"
echo "$deb"
