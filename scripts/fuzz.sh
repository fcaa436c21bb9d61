#!/usr/bin/env bash
# Fuzzes the configuration file reader for a bounded time with libFuzzer and
# fails on the first crash. The run's inputs stay in build/fuzz/corpus; a crash
# leaves its input in build/fuzz/ to be turned into a plain test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
out=build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc tests/settings/fuzz/config_reader_fuzz.cpp \
  src/settings/config_format.cpp src/settings/store_setting.cpp \
  src/util/equal_no_case.cpp src/util/utf8_prefix.cpp \
  -o "$out/config_reader_fuzz"
"$out/config_reader_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" tests/settings/fuzz/corpus
