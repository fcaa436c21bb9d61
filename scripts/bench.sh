#!/usr/bin/env bash
# Builds an optimised Tambrilo without sanitizers and runs every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTAMBRILO_TESTS=ON -DTAMBRILO_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"
for b in build/bench/bin/*_bench; do
  [ -x "$b" ] && "$b" "$@"
done
