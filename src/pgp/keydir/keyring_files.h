#pragma once

#include <optional>
#include <string>
#include <vector>

#include "openpgp/packets.h"
#include "pgp/keydir/key_dir_lock.h"
#include "pgp/keydir/keyring_copies.h"
#include "pgp/keydir/private_home.h"
#include "pgp/keydir/secret_ring.h"
#include "pgp/keydir/session.h"

// A PGP 2 key directory (pubring.pgp, secring.pgp, trustdb.gpg) as the key
// store. The directory is locked for the whole command (KeyDirLock). GnuPG
// works in a private home (PrivateHome) kept for the key directory between
// commands, holding copies of the public keyring and the trust database and,
// once a secret key was needed, the secret keys of secring.pgp (SecretRing,
// still protected by their pass phrases), which stays their master copy;
// copies are brought in step only when the key directory's files changed.
// Secret keys stay in a kept home only when it is in the user's runtime
// directory in memory; elsewhere the work on them moves to a home of the
// command's own. At the end the copies that changed are written back whole
// and atomically (KeyringCopies) and GnuPG's agent is ended wherever its
// sockets are.

namespace pgp {

class KeyringFiles final : public Session {
  public:
    explicit KeyringFiles(Terminal& terminal) : terminal_(terminal), lock_(terminal) {}
    ~KeyringFiles() override;

    // Locks the key directory, reads its keyrings and prepares the home.
    // A missing key directory is made (mode 0700) when `create` is set: for the
    // commands that make or add the first key.
    util::Result<void> open(const std::string& keyDir, const std::string& pubring, bool create);

    const std::string& keyDir() const override { return files_.keyDir(); }
    const std::string& pubringPath() const override { return files_.pubring(); }
    const std::string& secringPath() const override { return files_.secring(); }
    Gpg gpg(Rings rings) const override;
    // Brings the home in step with secring.pgp (once per command).
    util::Result<void> syncSecret() override;
    std::vector<ListedKey> listPublic(bool certifications) override;
    std::vector<ListedKey> listSecret() override;
    bool hasSecret(const std::string& fingerprint) override;
    std::optional<std::string> secretKeyData(const std::string& fingerprint) override;
    bool removeSecretKey(const std::string& fingerprint) override;
    void putSecretBlock(const std::string& fingerprint, std::string bytes) override;
    // Exports the secret key from the home into secring.pgp's block.
    util::Result<void> exportSecret(const std::string& fingerprint,
                                    const SecretString& passphrase) override;
    int version3Public() const override { return files_.version3Public(); }
    std::vector<std::string> version3KeyIds() const override {
        return openpgp::version3KeyIds(files_.publicKeys());
    }
    int version3Secret() const override { return files_.version3Secret(); }
    util::Result<void> checkWritable(const std::string& path) const override {
        return files_.checkWritable(path);
    }
    util::Result<void> commit() override;
    bool changedFiles() const override { return files_.changedFiles(); }
    bool isOwnFile(const std::string& path) const override { return files_.isOwnFile(path); }
    void keepLearned() override { files_.keepLearned(home_.path()); }
    void agentNoLongerNeeded() override { home_.letAgentGo(); }
    // The next command imports secring.pgp's keys again. A failure when
    // there is no home that may hold them.
    util::Result<void> secretKeysTouched() override;
    std::optional<std::string> secretStoreFault() const override;

  private:
    // The lock is let go while the person answers a question; taken again,
    // a change made meanwhile by another command makes this one change nothing.
    void waitForAnswer(bool waiting);
    util::Result<void> prepareHome();
    bool layOutCopies(const std::optional<HomeState>& prior);
    void checkSignaturesOnce();
    util::Result<void> importSecret();
    bool writeAgentKeyFiles(const std::string& modern);
    void leaveKeptHome();
    util::Result<void> keepOnlyMissingHalves();
    std::vector<std::string> inPublicKeyring(const std::vector<std::string>& fingerprints);
    // Work on secret keys leaves a kept home on disk for a home of its own.
    util::Result<void> useSecretHome();
    bool copyPublicInto(const std::string& from);
    // The user's own keys (those of secring.pgp) that gpg is to trust
    // ultimately: all but those whose trust the user set.
    void trustOwnKeys();

    Terminal& terminal_;
    KeyDirLock lock_;
    KeyringCopies files_;
    SecretRing secret_;
    PrivateHome home_;
    std::vector<std::string> trustedKeys_;
    bool synced_ = false;
    // How far the home is in step with secring.pgp.
    bool secretImported_ = false;  // holds exactly secring.pgp's keys
    bool halvesReady_ = false;     // secpub.pgp laid out for them
    bool secretTouched_ = false;
    // The kept home's listing of the keyring, for a command that moved on
    // to a home of its own.
    std::optional<std::string> keptListing_;
};

}  // namespace pgp
