// Keeping the version-3 blocks of a keyring that GnuPG rewrote, for keyrings
// of up to 100 000 such blocks: linear in the keyring's size.

#include <benchmark/benchmark.h>

#include <string>

#include "pgp/keydir/version3_blocks.h"

namespace {

std::string block(int version, size_t n) {
    std::string body = std::string(1, static_cast<char>(version)) + std::to_string(n);
    body.resize(40, 'k');
    std::string uid = "PGP 2 user " + std::to_string(n);
    return "\x99" + std::string(1, '\0') + static_cast<char>(body.size()) + body + "\xb4" +
           static_cast<char>(uid.size()) + uid;
}

void keepVersion3Blocks(benchmark::State& state) {
    std::string before, after;
    for (int64_t i = 0; i < state.range(0); ++i) {
        before += block(3, static_cast<size_t>(i));
    }
    before += block(4, 0);
    after = block(4, 0) + block(4, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pgp::keepVersion3(before, after));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(keepVersion3Blocks)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
