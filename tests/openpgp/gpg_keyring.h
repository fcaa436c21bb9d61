#pragma once

#include <gtest/gtest.h>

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
            std::vector<std::string> fields;
            std::istringstream f(line);
            for (std::string field; std::getline(f, field, ':');) {
                fields.push_back(field);
            }
            return index < static_cast<int>(fields.size()) ? fields[index] : "";
        }
        return "";
    }
    const testing_support::TempDir& dir() const { return home_; }

  private:
    testing_support::TempDir home_;
};

}  // namespace gpg_keyring
