#!/usr/bin/env bash
# As root: pgp as a user on a login uses it, with the runtime directory a
# login has (/run/user/UID, a tmpfs) and without one. For each, as that user:
# keys brought over from GnuPG the README's way, 100 mixed commands (add,
# sign, encrypt, decrypt, change pass phrase, Ctrl-C at a pass-phrase
# prompt), then the gpg-agents left alive and the copies of secret keys
# outside the key directory are counted (bench/login_check_bench.cpp).
# Usage: scripts/login-check.sh [USER]   (a user of its own: its home is emptied)
# AS_LOGIN_USER names the tool that runs a command as a login would
# (as-login-user [--no-runtime] [--fresh] USER COMMAND...).
set -euo pipefail
cd "$(dirname "$0")/.."
user=${1:-tambrilo-check}
as=${AS_LOGIN_USER:-/work/shared/tools/as-login-user}
[ "$(id -u)" -eq 0 ] || { echo "login-check: run it as root" >&2; exit 2; }
[ -x "$as" ] || { echo "login-check: $as is missing (set AS_LOGIN_USER)" >&2; exit 2; }
cmake -S . -B build/check -DCMAKE_BUILD_TYPE=Release -DTAMBRILO_TESTS=ON -DTAMBRILO_BENCH=ON >/dev/null
cmake --build build/check -j"$(nproc)" --target pgp login_check_bench >/dev/null
# The programs where the user can run them.
bin=$(mktemp -d /tmp/login-check-XXXXXX)
trap 'rm -rf "$bin"' EXIT
cp build/check/bin/pgp build/check/bin/login_check_bench "$bin/"
chmod 755 "$bin" "$bin/pgp" "$bin/login_check_bench"
status=0
for runtime in "" --no-runtime; do
  echo "== ${runtime:-with a runtime directory}"
  "$as" $runtime --fresh "$user" "$bin/login_check_bench" "$bin/pgp" || status=1
done
exit $status
