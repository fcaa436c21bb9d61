#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "util/temp_dir.h"

// Keyrings made by GnuPG in a throwaway home, once per test program: an
// ed25519 key with a second user id made primary, an RSA key, a key that
// expired in 2020 and a revoked one. Without passphrases, for speed.

namespace gpg_keyring {

inline std::string capture(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) {
            out.append(buffer, n);
        }
        ::pclose(p);
    }
    return out;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fields of one line of gpg's colon listing.
inline std::vector<std::string> colonFields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream f(line);
    for (std::string field; std::getline(f, field, ':');) {
        fields.push_back(field);
    }
    return fields;
}

// One key as gpg lists it with --with-colons (--with-keygrip for the grips).
struct Listed {
    std::string keyId, validity, algorithm, bits, curve, fingerprint;
    std::int64_t created = 0, expires = 0;
    std::vector<std::string> userIds;  // the primary one first
    std::vector<std::string> grips;    // of the primary key, then of each subkey
    std::vector<std::string> subKeyIds;
};

inline std::vector<Listed> listedByGpg(const std::string& colons) {
    constexpr std::size_t kCurveField = 16;
    std::vector<Listed> keys;
    std::istringstream lines(colons);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = colonFields(line);
        if (f.size() > 6 && (f[0] == "pub" || f[0] == "sec")) {
            Listed k;
            k.keyId = f[4];
            k.validity = f[1];
            k.algorithm = f[3];
            k.bits = f[2];
            k.curve = f.size() > kCurveField ? f[kCurveField] : "";
            k.created = std::stoll(f[5]);
            k.expires = f[6].empty() ? 0 : std::stoll(f[6]);
            keys.push_back(k);
        } else if (f.size() > 9 && !keys.empty() && f[0] == "fpr" &&
                   keys.back().fingerprint.empty()) {
            keys.back().fingerprint = f[9];  // the primary key's: it comes first
        } else if (f.size() > 4 && !keys.empty() && (f[0] == "sub" || f[0] == "ssb")) {
            keys.back().subKeyIds.push_back(f[4]);
        } else if (f.size() > 9 && !keys.empty() && f[0] == "uid") {
            keys.back().userIds.push_back(f[9]);
        } else if (f.size() > 9 && !keys.empty() && f[0] == "grp") {
            keys.back().grips.push_back(f[9]);
        }
    }
    return keys;
}

class GnuPGHome {
  public:
    GnuPGHome() {
        const std::string gen = " --quick-gen-key ";
        gpg(gen + "'Alice Ed <alice@example.org>' ed25519 sign 0");
        gpg("--quick-add-uid alice@example.org 'Alice Second <alice2@example.org>'");
        gpg("--quick-set-primary-uid alice@example.org 'Alice Second <alice2@example.org>'");
        gpg(gen + "'Rob Rsa <rob@example.org>' rsa1024 default 0");
        gpg("--faked-system-time 20200101T000000" + gen +
            "'Old Key <old@example.org>' ed25519 sign 1d");
        gpg(gen + "'Rev Oked <rev@example.org>' ed25519 sign 0");
        const std::string fpr = field(gpg("--with-colons --fingerprint rev@example.org"), "fpr", 9);
        // GnuPG keeps a revocation certificate for each new key, its armour
        // line guarded by a colon.
        capture("sed 's/^:-----/-----/' " + home_.path() + "/openpgp-revocs.d/" + fpr + ".rev > " +
                home_ / "rev.asc");
        gpg("--import " + home_ / "rev.asc");
    }
    ~GnuPGHome() { capture("GNUPGHOME=" + home_.path() + " gpgconf --kill gpg-agent 2>/dev/null"); }

    std::string gpg(const std::string& args) const {
        return capture("GNUPGHOME=" + home_.path() +
                       " gpg --batch --yes --passphrase '' --pinentry-mode loopback " + args +
                       " 2>/dev/null");
    }
    // The colon listing's field `index` of the first record of `kind`.
    static std::string field(const std::string& listing, const std::string& kind, int index) {
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(kind + ":", 0) != 0) {
                continue;
            }
            const std::vector<std::string> fields = colonFields(line);
            return index < static_cast<int>(fields.size()) ? fields[index] : "";
        }
        return "";
    }
    const testing_support::TempDir& dir() const { return home_; }

  private:
    testing_support::TempDir home_;
};

}  // namespace gpg_keyring
