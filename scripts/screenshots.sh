#!/usr/bin/env bash
# Makes the README's pictures (docs/images/*.svg) from the real shell's screen,
# read back through the terminal harness, so that they show what it shows.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/screenshots -DCMAKE_BUILD_TYPE=Release -DTAMBRILO_TESTS=ON >/dev/null
cmake --build build/screenshots -j"$(nproc)" --target screenshots >/dev/null
mkdir -p docs/images
build/screenshots/bin/screenshots docs/images
ls docs/images/*.svg
