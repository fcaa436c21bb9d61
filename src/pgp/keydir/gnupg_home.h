#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pgp/keydir/session.h"

// A GnuPG home as the key store: gpg runs on the home itself (--homedir),
// with nothing copied and nothing written by pgp; the user's own agent
// serves it, started by gpg as gpg starts it and never stopped by pgp.
// Validity and trust are the home's own and its gpg.conf holds. Pass phrases
// go through the user's pinentry on the terminal pgp runs on (GPG_TTY), or,
// with PGPPASSFD or in batch mode, to pgp by loopback. A home that pgp must
// not touch is refused before gpg runs on it (gnupg_home_checks.h).

namespace pgp {

class GnupgHome final : public Session {
  public:
    GnupgHome(Terminal& terminal, std::string home);

    // Checks the home, and its agent when the command may reach it; the
    // cause in one line for one that pgp must leave alone.
    util::Result<void> open(AgentUse agent = AgentUse::MayReach);

    const std::string& keyDir() const override { return home_; }
    const std::string& pubringPath() const override { return pubring_; }
    const std::string& secringPath() const override { return secretKeys_; }
    Gpg gpg(Rings rings) const override;
    util::Result<void> syncSecret() override { return {}; }  // the home holds its secret keys
    std::vector<ListedKey> listPublic(bool certifications) override;
    std::optional<std::vector<ListedKey>> keysOfFile() const override;
    std::vector<ListedKey> listSecret() override;
    bool hasSecret(const std::string& fingerprint) override;
    std::optional<std::string> secretKeyData(const std::string& fingerprint) override;
    bool removeSecretKey(const std::string& fingerprint) override;
    void putSecretBlock(const std::string&, std::string) override {}
    util::Result<void> exportSecret(const std::string&, const SecretString&) override {
        return {};  // gpg keeps the key in the home
    }
    util::Result<void> checkWritable(const std::string& path) const override;
    util::Result<void> commit() override;
    bool changedFiles() const override { return changed_; }
    bool isOwnFile(const std::string& path) const override;
    util::Result<void> secretKeysTouched() override { return syncSecret(); }
    std::optional<std::string> secretStoreFault() const override;
    bool gnupgHome() const override { return true; }
    bool pinentryAsks() const override { return !loopback_; }
    std::optional<std::string> defaultKey() const override;

  private:
    Terminal& terminal_;
    std::string home_, pubring_, secretKeys_;
    bool loopback_ = true;
    bool changed_ = false;
    std::optional<std::vector<std::string>> secretFingerprints_;
};

}  // namespace pgp
