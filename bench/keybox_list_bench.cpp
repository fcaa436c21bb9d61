// The key list on a GnuPG home of 10 000 keys: the time to open it from the
// home's keybox (the file read, its blobs stepped through, every key block
// read and its key id hashed, the rows built and a screenful formatted), the
// list of the home's secret keys (every key's keygrips computed and looked
// up among the agent's key files), and side by side gpg's colon listing of
// the same home.
//
// The home is made once, by gpg: keys made in eight throwaway homes at a
// time (ed25519 with a cv25519 subkey, one user id each, as GnuPG makes them
// by default), all imported into one home, which keeps the secret keys of
// the first eighth. It stays in the build directory for later runs.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "keys/key_list.h"
#include "made_keys.h"

namespace {

namespace fs = std::filesystem;
using bench::gpgIn;
using bench::shell;

// Makes the keys in bench::kKeyMakingHomes homes at once and brings them
// into `target`, with the secret keys of the first home.
void makeHome(const std::string& work, const std::string& target) {
    const std::string keys = work + "/keys";
    bench::makeKeys(work, "Keybox User", keys);
    const std::string script = "mkdir -m 700 " + target + "; " + gpgIn(target) + "--import " +
                               keys + " 2>/dev/null; cp -r " + work + "/0/private-keys-v1.d " +
                               target + "/; GNUPGHOME=" + target + " gpgconf --kill gpg-agent";
    if (std::system(shell(script).c_str()) != 0) {
        std::abort();
    }
}

const std::string& keyboxHome() {
    static const std::string path = [] {
        const std::string home = std::string(TAMBRILO_BIN_DIR) + "/../keybox-10000";
        if (fs::exists(home + "/pubring.kbx")) {
            return home;
        }
        const std::string work = (fs::temp_directory_path() / "keybox-list-bench").string();
        fs::remove_all(work);
        fs::remove_all(home + ".part");
        makeHome(work, home + ".part");
        fs::remove_all(work);
        fs::rename(home + ".part", home);
        return home;
    }();
    return path;
}

void keyListOpensFromKeybox(benchmark::State& state) {
    // the home's public keys
    bench::openKeyListScreens(state, keyboxHome() + "/pubring.pgp");
}
BENCHMARK(keyListOpensFromKeybox)->Unit(benchmark::kMillisecond);

void secretKeyListFromKeybox(benchmark::State& state) {
    const std::string keyring = keyboxHome() + "/secring.pgp";  // the home's secret keys
    std::size_t keys = 0;
    for (auto _ : state) {
        const tambrilo::TKeyList list = tambrilo::TKeyList::load(keyring, 0);
        keys = list.keys().size();
    }
    state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(secretKeyListFromKeybox)->Unit(benchmark::kMillisecond);

void gpgListKeysOfTheHome(benchmark::State& state) {
    const std::string command =
        shell(gpgIn(keyboxHome()) + "--list-keys --with-colons > /dev/null 2>&1");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gpg failed");
        }
    }
    std::system(shell("GNUPGHOME=" + keyboxHome() + " gpgconf --kill all").c_str());
}
BENCHMARK(gpgListKeysOfTheHome)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
