#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the folders listed
# below (their sources and the headers they include), in parallel, on the
# compile commands of a build directory (default build/test). Extra arguments
# go to run-clang-tidy, e.g. -fix.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TIDY_BUILD_DIR:-build/test}"
# pgp's own code joins the list once its naming is brought in line.
folders=(src/pgp src/openpgp tests/pgp src/app src/files src/keys src/run src/settings src/ui src/os src/util
         tests/app tests/e2e tests/files tests/harness tests/harness_probe tests/keys
         tests/openpgp tests/os tests/run tests/screenshots tests/settings tests/ui tests/util
         tests/pgp_double tests/peak_memory)
joined=$(IFS='|'; echo "${folders[*]}")
root=$(pwd)
run=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
"$run" -quiet -j"${TIDY_JOBS:-8}" -p "$build" \
  -extra-arg=-Wno-unknown-warning-option \
  -header-filter="^${root}/(${joined})/" \
  "$@" "^${root}/(${joined})/" >"$build/tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/tidy.log" | sort -u | head -100
  echo "clang-tidy found problems; all of them in $build/tidy.log" >&2
  exit 1
}
