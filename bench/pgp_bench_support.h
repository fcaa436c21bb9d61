#pragma once

// What the benchmarks of our pgp against bare gpg share: running a program
// without a terminal, timing one run, the median of the runs, the files and
// the key parameters they make.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace pgp_bench {

using Command = std::vector<std::string>;

inline int removeInTree(const char* path, const struct stat* /*unused*/, int /*unused*/,
                        struct FTW* /*unused*/) {
    return ::remove(path);
}

inline void removeTree(const std::string& dir) {
    ::nftw(dir.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
}

// Runs a program in `dir` with `input` on its standard input, standard
// output and error to /dev/null, and no terminal (every question takes its
// safe answer); the exit code.
inline int run(const std::string& dir, const Command& args, const std::string& input = "") {
    int in[2];
    if (::pipe(in) != 0) {
        return -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(in[0], 0), ::dup2(null, 1), ::dup2(null, 2);
        ::close(in[1]);
        ::setsid();
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
        return -1;
    }
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run's time in seconds; a run that fails is named on standard error.
inline double seconds(const std::string& dir, const Command& args) {
    auto start = std::chrono::steady_clock::now();
    int rc = run(dir, args);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) {
        std::fprintf(stderr, "failed (%d): %s %s\n", rc, args[0].c_str(), args[1].c_str());
    }
    return s;
}

inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// How many counted runs of each: 5, or PGP_BENCH_RUNS.
inline int runsWanted() {
    const char* text = std::getenv("PGP_BENCH_RUNS");
    int runs = text != nullptr ? std::atoi(text) : 5;
    return runs >= 1 && runs <= 101 ? runs : 5;
}

// `bytes` bytes from a generator seeded with `seed`: as little compressible
// as ciphertext, and the same at every run.
inline void makeFile(const std::string& path, size_t bytes, uint64_t seed) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(seed);
    std::string block(std::min<size_t>(bytes, 1 << 20), '\0');
    for (size_t done = 0; done < bytes; done += block.size()) {
        for (size_t i = 0; i + 8 <= block.size(); i += 8) {
            uint64_t v = random();
            std::memcpy(&block[i], &v, 8);
        }
        out << block;
    }
}

// gpg's parameters for `n` ed25519 keys without a pass phrase.
inline std::string keyParams(int n) {
    std::string p;
    for (int i = 0; i < n; ++i) {
        p += "Key-Type: eddsa\nKey-Curve: ed25519\nName-Real: Bench User " + std::to_string(i) +
             "\nExpire-Date: 0\n%no-protection\n%commit\n";
    }
    return p;
}

}  // namespace pgp_bench
