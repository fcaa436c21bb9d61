#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy files over the folders listed
# below (their sources and the headers they include), in parallel, on the
# compile commands of a build directory (default build/test, configured with
# -DTAMBRILO_TESTS=ON -DTAMBRILO_BENCH=ON so that tests/ and bench/ are in
# them). Extra arguments go to run-clang-tidy, e.g. -fix.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TIDY_BUILD_DIR:-build/test}"
folders=(src/pgp src/openpgp tests/pgp src/app src/files src/keys src/run src/settings src/ui src/os src/util
         tests/app tests/e2e tests/files tests/harness tests/harness_probe tests/keys
         tests/openpgp tests/os tests/run tests/screenshots tests/settings tests/ui tests/util
         tests/pgp_double tests/peak_memory bench)
joined=$(IFS='|'; echo "${folders[*]}")
root=$(pwd)
for needed in tests bench; do
  if ! grep -q "\"file\": \"${root}/${needed}/" "$build/compile_commands.json" 2>/dev/null; then
    echo "$build has no compile commands for ${needed}/: configure it with" \
         "-DTAMBRILO_TESTS=ON -DTAMBRILO_BENCH=ON" >&2
    exit 1
  fi
done
run=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
"$run" -quiet -j"${TIDY_JOBS:-8}" -p "$build" \
  -extra-arg=-Wno-unknown-warning-option \
  -header-filter="^${root}/(${joined})/" \
  "$@" "^${root}/(${joined})/" >"$build/tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/tidy.log" | sort -u | head -100
  echo "clang-tidy found problems; all of them in $build/tidy.log" >&2
  exit 1
}
