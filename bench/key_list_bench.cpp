// The key list on a keyring of 10 000 keys made by GnuPG: the time to open
// it (the file read, every key's packets read and its key id hashed, the
// rows built and a screenful of them formatted), and side by side what a
// user would run instead to see the same keys, gpg's colon listing of the
// same keyring file.
//
// The keyring is made once, by gpg in eight throwaway homes at a time, and
// kept in the build directory for later runs (ed25519 keys with a cv25519
// subkey, one user id each, as GnuPG makes them by default).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "keys/key_list.h"
#include "made_keys.h"

namespace {

namespace fs = std::filesystem;

const std::string& keyring() {
    static const std::string path = [] {
        const std::string file = std::string(TAMBRILO_BIN_DIR) + "/../keyring-10000.pgp";
        if (fs::exists(file)) {
            return file;
        }
        const std::string work = (fs::temp_directory_path() / "key-list-bench").string();
        fs::remove_all(work);
        bench::makeKeys(work, "Bench User", file + ".part");
        fs::rename(file + ".part", file);
        fs::remove_all(work);
        return file;
    }();
    return path;
}

void keyListOpens(benchmark::State& state) {
    bench::openKeyListScreens(state, keyring());
}
BENCHMARK(keyListOpens)->Unit(benchmark::kMillisecond);

// Every row formatted, as when the whole list is paged through.
void keyListAllRowsFormatted(benchmark::State& state) {
    const tambrilo::TKeyList list = tambrilo::TKeyList::load(keyring(), 0);
    for (auto _ : state) {
        for (std::size_t r = 0; r < list.rows().size(); ++r) {
            benchmark::DoNotOptimize(list.rowText(r, bench::kKeyListWidth));
        }
    }
}
BENCHMARK(keyListAllRowsFormatted)->Unit(benchmark::kMillisecond);

// A keyring of one key and 50 MB of empty user-id packets (two bytes each):
// the list holds a hundred of them; "peak_rss_MB" is the process's peak.
void keyListOnAFloodOfEmptyUserIds(benchmark::State& state) {
    const std::string file = (fs::temp_directory_path() / "key-list-bench-flood.pgp").string();
    {
        const std::string key = std::string("\x03\x2f\x05\x03\x80\x00\x00\x01\x00\x48\x80", 11) +
                                std::string(8, '\x5a') + std::string("\x00\x05\x11", 3);
        std::ofstream out(file, std::ios::binary);
        out << '\x99' << '\x00' << static_cast<char>(key.size()) << key;
        std::string empties;  // a megabyte of them
        for (std::size_t i = 0; i < (1 << 20) / 2; ++i) {
            empties += std::string("\xb4\x00", 2);
        }
        for (int mb = 0; mb < 50; ++mb) {
            out << empties;
        }
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        const tambrilo::TKeyList list = tambrilo::TKeyList::load(file, 0);
        rows = list.rows().size();
    }
    fs::remove(file);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(keyListOnAFloodOfEmptyUserIds)->Unit(benchmark::kMillisecond);

void gpgListKeysWithColons(benchmark::State& state) {
    const std::string home = (fs::temp_directory_path() / "key-list-bench-gpg").string();
    fs::remove_all(home);
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    const std::string command =
        bench::shell("GNUPGHOME=" + home + " gpg --batch --no-default-keyring --keyring " +
                     keyring() + " --list-keys --with-colons > /dev/null 2>&1");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gpg failed");
        }
    }
    std::system(bench::shell("GNUPGHOME=" + home + " gpgconf --kill all").c_str());
    fs::remove_all(home);
}
BENCHMARK(gpgListKeysWithColons)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
