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
#include <fstream>
#include <string>

#include "keys/key_list.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeyCount = 10'000;
constexpr int kHomes = 8;
constexpr int kScreenRows = 14;

std::string shell(const std::string& command) {
    return "sh -c '" + command + "'";
}

std::string gpgIn(const std::string& home) {
    return "GNUPGHOME=" + home + " gpg --batch ";
}

void writeParameters(const std::string& home, int first) {
    fs::create_directories(home);
    fs::permissions(home, fs::perms::owner_all);
    std::ofstream params(home + "/params");
    for (int i = first; i < kKeyCount; i += kHomes) {
        params << "Key-Type: eddsa\nKey-Curve: ed25519\nSubkey-Type: ecdh\n"
                  "Subkey-Curve: cv25519\nName-Real: Keybox User "
               << i << "\nName-Email: user" << i
               << "@example.org\nExpire-Date: 0\n%no-protection\n%commit\n";
    }
}

// Makes the keys in kHomes homes at once and brings them into `target`.
void makeHome(const std::string& work, const std::string& target) {
    std::string script;
    for (int h = 0; h < kHomes; ++h) {
        const std::string home = work + "/" + std::to_string(h);
        writeParameters(home, h);
        script += gpgIn(home) + "--gen-key " + home + "/params 2>/dev/null & ";
    }
    script += "wait; ";
    for (int h = 0; h < kHomes; ++h) {
        const std::string home = work + "/" + std::to_string(h);
        script += gpgIn(home) + "--export > " + work + "/keys-" + std::to_string(h) + "; ";
        script += "GNUPGHOME=" + home + " gpgconf --kill gpg-agent; ";
    }
    script += "mkdir -m 700 " + target + "; cat " + work + "/keys-* | " + gpgIn(target) +
              "--import 2>/dev/null; cp -r " + work + "/0/private-keys-v1.d " + target +
              "/; GNUPGHOME=" + target + " gpgconf --kill gpg-agent";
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
    const std::string keyring = keyboxHome() + "/pubring.pgp";  // the home's public keys
    std::size_t keys = 0;
    for (auto _ : state) {
        const tambrilo::TKeyList list = tambrilo::TKeyList::load(keyring, 0);
        for (std::size_t r = 0; r < kScreenRows && r < list.rows().size(); ++r) {
            benchmark::DoNotOptimize(list.rowText(r, 33));
        }
        keys = list.keys().size();
    }
    state.counters["keys"] = static_cast<double>(keys);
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
