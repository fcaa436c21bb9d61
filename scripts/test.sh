#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, the terminal tests and a bounded fuzzing run included; the
# benchmarks are built too (not run), so that they compile and tidy sees them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DTAMBRILO_SANITIZE=ON -DTAMBRILO_TESTS=ON \
  -DTAMBRILO_BENCH=ON
cmake --build build/test -j"$(nproc)"
# The naming convention, braces and bug-finding checks (see CONTRIBUTING.md).
scripts/tidy.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/test && ctest --output-on-failure -j"$(nproc)" --timeout 600)
if [ -x scripts/fuzz.sh ]; then
  scripts/fuzz.sh
fi
