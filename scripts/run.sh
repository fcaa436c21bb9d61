#!/usr/bin/env bash
# Builds an optimised Tambrilo and starts it on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" >/dev/null
exec build/release/bin/tambrilo "$@"
