#!/usr/bin/env bash
# Builds the Debian package build/package/tambrilo_VERSION_ARCH.deb from an
# optimised build, with the same rules as `cmake --install`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
rm -f build/package/tambrilo_*.deb
(cd build/release && cpack -G DEB >/dev/null)
ls build/package/tambrilo_*.deb
