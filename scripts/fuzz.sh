#!/usr/bin/env bash
# Fuzzes the readers of outside data for a bounded time with libFuzzer (the
# configuration file reader, the packet and keyring readers, then the keybox
# reader, each getting a third of FUZZ_SECONDS) and fails on the first crash.
# Each run's inputs stay in build/fuzz/<target>/corpus; a crash leaves its
# input in build/fuzz/ to be turned into a plain test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
each=$(( seconds / 3 > 0 ? seconds / 3 : 1 ))
out=build/fuzz
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)

# fuzz <name> <max_len> <seed corpus> <sources...> [-- <link flags...>]
fuzz() {
  local name=$1 max_len=$2 seeds=$3
  shift 3
  # an older layout kept the program itself at this path
  [ -d "$out/$name" ] || rm -f "$out/$name"
  mkdir -p "$out/$name/corpus"
  clang++ "${flags[@]}" "$@" -o "$out/$name/$name"
  "$out/$name/$name" -max_total_time="$each" -max_len="$max_len" -timeout=10 \
    -artifact_prefix="$out/" -print_final_stats=1 \
    "$out/$name/corpus" "$seeds"
}

fuzz config_reader_fuzz 4096 tests/settings/fuzz/corpus \
  tests/settings/fuzz/config_reader_fuzz.cpp \
  src/settings/config_format.cpp src/settings/store_setting.cpp \
  src/util/equal_no_case.cpp src/util/utf8_prefix.cpp

fuzz keyring_reader_fuzz 8192 tests/openpgp/fuzz/corpus \
  tests/openpgp/fuzz/keyring_reader_fuzz.cpp \
  src/openpgp/*.cpp src/util/upper_hex.cpp $(pkg-config --cflags --libs libgcrypt)

fuzz keybox_reader_fuzz 8192 tests/openpgp/fuzz/keybox_corpus \
  tests/openpgp/fuzz/keybox_reader_fuzz.cpp \
  src/openpgp/*.cpp src/util/upper_hex.cpp $(pkg-config --cflags --libs libgcrypt)
