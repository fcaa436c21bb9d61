#!/usr/bin/env bash
# Installs the Debian packages Tambrilo needs, on Debian 12; packages already
# present are left alone.
#   scripts/install-deps.sh           building, testing, fuzzing, benchmarks
#   scripts/install-deps.sh package   building the Debian package only
# Installing needs root. Run as another user, it names what is missing and
# the command that installs it, and fails without doing anything else.
set -euo pipefail
# What building the programs and their Debian package needs.
package=(
  build-essential cmake pkg-config           # compiler, make, CMake
  libncurses-dev                             # the terminal library
  libgcrypt20-dev                            # fingerprints of the keys listed from a keyring
  file dpkg-dev                              # the package's library dependencies (dpkg-shlibdeps)
  lintian                                    # the package's check
)
# What the tests and the other tools need on top.
tools=(
  git
  ncurses-base ncurses-term                  # terminal descriptions of the tests' terminals
  libgtest-dev libgmock-dev                  # unit tests
  libvterm-dev                               # terminal emulator of the test harness
  gnupg                                      # the OpenPGP engine behind our own pgp
  strace                                     # failed writes injected in the keyring tests
  pinentry-tty                               # the pass-phrase question on the terminal, in the GnuPG-home tests
  clang libclang-rt-14-dev                   # libFuzzer for the configuration reader
  clang-tidy                                 # the naming and bug-finding checks (scripts/tidy.sh)
  libbenchmark-dev                           # benchmarks
)
case "${1:-}" in
  package) packages=("${package[@]}") purpose="Building Tambrilo's Debian package" ;;
  "") packages=("${package[@]}" "${tools[@]}") purpose="Building and testing Tambrilo" ;;
  *) echo "usage: scripts/install-deps.sh [package]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  install="apt-get update && apt-get install --no-install-recommends ${missing[*]}"
  cat >&2 <<EOF
$purpose needs these Debian packages, which are not installed:
  ${missing[*]}
Installing them needs root. As root, run:
  $install
or, from this account: su -c '$install'
(or with sudo: sudo sh -c '$install'). Then run this command again.
EOF
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
