#!/usr/bin/env bash
# Makes the README's pictures (docs/images/*.svg) from the real shell's screen,
# read back through the terminal harness, so that they show what it shows.
# The pictures' user works in /home/alice: a /home of this run's own (a
# private mount namespace; for a user other than root, in a user namespace
# too), so that no temporary directory shows in a title.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/screenshots -DCMAKE_BUILD_TYPE=Release -DTAMBRILO_TESTS=ON >/dev/null
cmake --build build/screenshots -j"$(nproc)" --target screenshots >/dev/null
mkdir -p docs/images
namespaces=(--mount)
if [ "$(id -u)" -ne 0 ]; then
  namespaces=(--user --map-root-user --mount)
fi
unshare "${namespaces[@]}" sh -c 'mount -t tmpfs -o mode=0755 tmpfs /home && exec "$@"' sh \
  build/screenshots/bin/screenshots docs/images /home/alice
ls docs/images/*.svg
