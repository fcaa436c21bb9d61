#pragma once

#include <string>
#include <vector>

#include "pgp/base/terminal.h"
#include "pgp/gpg/gpg.h"
#include "pgp/keydir/keyring_set.h"
#include "pgp/keydir/secret_ring.h"
#include "pgp/keydir/working_home.h"
#include "util/result.h"

// A PGP 2 key directory's files (public keyring, trust database, and
// secring.pgp, whose blocks a SecretRing holds) as the command read them,
// and the copies of them in GnuPG's private home. At the end the copies that
// changed are written back, whole and all together or not at all
// (keyring_set.h); a command that let the lock go to wait for an answer and
// finds the files changed meanwhile writes nothing.

namespace pgp {

// The private home's copies of the key directory's files, and the public
// halves of the secret keys laid out beside the public keyring.
std::string homePubring(const std::string& home);
std::string homeHalves(const std::string& home);
std::string homeTrustdb(const std::string& home);

class KeyringCopies {
  public:
    // Settles what a stopped command left of a change, then reads the files
    // (secring.pgp into `secret`).
    util::Result<void> read(Terminal& terminal, const std::string& keyDir,
                            const std::string& pubring, SecretRing& secret);

    const std::string& keyDir() const { return keyDir_; }
    const std::string& pubring() const { return pubring_; }
    const std::string& secring() const { return secring_; }
    const std::string& trustdb() const { return trustdb_; }
    const std::string& publicKeys() const { return pubOriginal_; }
    const std::string& trust() const { return trustOriginal_; }
    bool trustExisted() const { return trustExisted_; }
    int version3Public() const { return v3Public_; }
    int version3Secret() const { return v3Secret_; }
    const FileStamp& pubringAtOpen() const { return pubAtOpen_; }
    const FileStamp& secringAtOpen() const { return secAtOpen_; }

    // The lock came back after a question: false (the command then changes
    // nothing) when it could not be taken again, or the files changed.
    void lockBack(bool taken, const std::string& error);
    bool stale() const { return stale_; }
    // A change was refused or not written.
    bool failed() const { return failed_; }

    // The home's copies, by their stamps, as far as they are in step.
    void copiesInStep(const FileStamp& pub, const FileStamp& trust);
    const FileStamp& homePubInStep() const { return homePub_; }
    const FileStamp& homeTrustInStep() const { return homeTrust_; }

    util::Result<void> checkWritable(const std::string& path) const;
    bool isOwnFile(const std::string& path) const;
    // Brings the home's validity up to date with `gpg` and writes back what
    // changed in `home`.
    util::Result<void> commit(const std::string& home, const Gpg& gpg, SecretRing& secret);
    bool changedFiles() const { return changedFiles_; }
    void keepLearned(const std::string& home);

  private:
    // The home's copies of the public keyring and the trust database at the
    // end of the command, and which of the key directory's files changed.
    struct ChangedCopies {
        std::string pub, trust;
        bool pubChanged = false, trustChanged = false, secretChanged = false;
    };

    // Refused when interrupted, or when the files are no longer those read.
    util::Result<void> mayCommit() const;
    util::Result<void> commitChanges(const std::string& home, const Gpg& gpg, SecretRing& secret);
    util::Result<void> checkChangedWritable(const ChangedCopies& changed) const;
    std::vector<NewFile> newFiles(const ChangedCopies& changed, const SecretRing& secret) const;
    // What was written back is what the key directory now holds.
    void written(const std::string& home, ChangedCopies changed, SecretRing& secret);
    void takeStamps();

    std::string keyDir_, pubring_, secring_, trustdb_;
    std::string pubOriginal_, trustOriginal_;
    bool pubExisted_ = false, trustExisted_ = false;
    int v3Public_ = 0, v3Secret_ = 0;
    FileStamp pubAtOpen_, secAtOpen_;
    FileStamp pubNow_, secNow_, trustNow_;  // as this command last saw or wrote them
    FileStamp homePub_, homeTrust_;         // the home's copies as the key directory has them
    bool changedFiles_ = false;
    bool stale_ = false;    // another command changed them meanwhile
    bool failed_ = false;   // a change was refused or not written
    std::string lostLock_;  // why the lock could not be taken again after a question
};

}  // namespace pgp
