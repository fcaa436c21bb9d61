// User-id patterns (`*` any run, `?` any one character, matched anywhere in
// the user id, ignoring case) on hostile and long inputs: our matcher against
// the C library's fnmatch(3) given the same pattern between two stars, which
// is what a program of this kind would otherwise use.

#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <string>

#include "pgp/base/text.h"

namespace {

struct Case {
    const char* pattern;
    std::string userId;
};

// A pattern that never matches, against a run of a's: every way of placing
// the stars is a way a backtracking matcher may try.
const Case kStars{"*a*a*a*a*a*a*b", std::string(60, 'a')};
// The same against a long user id (1 MiB).
const Case kStarsLong{"*a*a*a*a*a*a*b", std::string(1 << 20, 'a')};
// A plain word found at the end of a long user id.
const Case kWordLong{"bob@example.org", std::string(1 << 20, 'x') + "Bob@Example.org"};
// Question marks before the end of a long user id.
const Case kQuestionsLong{"a?c?e*z", std::string(1 << 20, 'a') + "abcdez"};

void ourMatcher(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(pgp::userIdMatches(c.pattern, c.userId));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.userId.size()));
}

void libcFnmatch(benchmark::State& state, const Case& c) {
    const std::string pattern = std::string("*") + c.pattern + "*";
    for (auto _ : state) {
        benchmark::DoNotOptimize(::fnmatch(pattern.c_str(), c.userId.c_str(), FNM_CASEFOLD));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.userId.size()));
}

}  // namespace

BENCHMARK_CAPTURE(ourMatcher, stars_60, kStars)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(libcFnmatch, stars_60, kStars)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ourMatcher, stars_1MiB, kStarsLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libcFnmatch, stars_1MiB, kStarsLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ourMatcher, word_1MiB, kWordLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libcFnmatch, word_1MiB, kWordLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ourMatcher, questions_1MiB, kQuestionsLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libcFnmatch, questions_1MiB, kQuestionsLong)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
