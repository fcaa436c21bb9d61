#!/usr/bin/env bash
# Installs what building and testing Tambrilo needs, from Debian's packages.
# Run as root on Debian 12; packages already present are left alone.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  file                                       # the Debian package's library dependencies (scripts/package.sh)
  libncurses-dev ncurses-base ncurses-term   # the terminal library and terminal descriptions
  libgtest-dev libgmock-dev                  # unit tests
  libvterm-dev                               # terminal emulator of the test harness
  gnupg                                      # the OpenPGP engine behind our own pgp
  strace                                     # failed writes injected in the keyring tests
  libgcrypt20-dev                            # fingerprints of the keys listed from a keyring
  clang libclang-rt-14-dev                   # libFuzzer for the configuration reader
  clang-tidy                                 # the naming and bug-finding checks (scripts/tidy.sh)
  libbenchmark-dev                           # benchmarks
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
