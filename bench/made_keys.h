#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "keys/key_list.h"

// Keys made by GnuPG for the key-list benchmarks, and the list opened on
// them as the shell opens it.

namespace bench {

inline constexpr int kMadeKeyCount = 10'000;
// Homes that make keys at the same time.
inline constexpr int kKeyMakingHomes = 8;
inline constexpr std::size_t kScreenRows = 14;
inline constexpr int kKeyListWidth = 33;

inline std::string shell(const std::string& command) {
    return "sh -c '" + command + "'";
}

inline std::string gpgIn(const std::string& home) {
    return "GNUPGHOME=" + home + " gpg --batch ";
}

// Makes kMadeKeyCount keys (ed25519 with a cv25519 subkey, one user id
// "`realName` N <userN@example.org>" each, as GnuPG makes them by default)
// in kKeyMakingHomes homes below `work` at once, and appends each home's
// public keys to `exported`, home by home. The homes' agents are ended; the
// homes stay for the caller.
inline void makeKeys(const std::string& work, const std::string& realName,
                     const std::string& exported) {
    std::string script;
    for (int h = 0; h < kKeyMakingHomes; ++h) {
        const std::string home = work + "/" + std::to_string(h);
        std::filesystem::create_directories(home);
        std::filesystem::permissions(home, std::filesystem::perms::owner_all);
        std::ofstream params(home + "/params");
        for (int i = h; i < kMadeKeyCount; i += kKeyMakingHomes) {
            params << "Key-Type: eddsa\nKey-Curve: ed25519\nSubkey-Type: ecdh\n"
                      "Subkey-Curve: cv25519\nName-Real: "
                   << realName << " " << i << "\nName-Email: user" << i
                   << "@example.org\nExpire-Date: 0\n%no-protection\n%commit\n";
        }
        script += gpgIn(home) + "--gen-key " + home + "/params 2>/dev/null & ";
    }
    script += "wait; ";
    for (int h = 0; h < kKeyMakingHomes; ++h) {
        const std::string home = work + "/" + std::to_string(h);
        script += gpgIn(home) + "--export >> " + exported + "; ";
        script += "GNUPGHOME=" + home + " gpgconf --kill gpg-agent; ";
    }
    if (std::system(shell(script).c_str()) != 0) {
        std::abort();
    }
}

// The key list opened on `keyring` and a screenful of its rows formatted,
// each iteration; "keys" is how many it holds.
inline void openKeyListScreens(benchmark::State& state, const std::string& keyring) {
    std::size_t keys = 0;
    for (auto _ : state) {
        const tambrilo::TKeyList list = tambrilo::TKeyList::load(keyring, 0);
        for (std::size_t r = 0; r < kScreenRows && r < list.rows().size(); ++r) {
            benchmark::DoNotOptimize(list.rowText(r, kKeyListWidth));
        }
        keys = list.keys().size();
    }
    state.counters["keys"] = static_cast<double>(keys);
}

}  // namespace bench
