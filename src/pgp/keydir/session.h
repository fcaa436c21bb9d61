#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "openpgp/packets.h"
#include "pgp/base/terminal.h"
#include "pgp/gpg/gpg.h"
#include "pgp/gpg/keylist.h"
#include "pgp/keydir/working_home.h"

// One command's work on one key directory. The directory is locked for the
// whole command. GnuPG works in a private home (0700, never ~/.gnupg) kept
// for the key directory between commands, holding copies of the public
// keyring and the trust database and, once a secret key was needed, the
// secret keys of secring.pgp (still protected by their pass phrases), which
// stays their master copy; copies are brought in step only when the key
// directory's files changed. Secret keys stay in a kept home only when it is
// in the user's runtime directory in memory; elsewhere the work on them moves
// to a home of the command's own. At the end the copies that changed are
// written back whole and atomically and GnuPG's agent is ended wherever its
// sockets are. Where no private kept home can be had (or another command
// uses it), a fresh one is made and removed at the end, with what GnuPG made
// for it below /run/user/UID/gnupg/.

namespace pgp {

enum class Rings {
    Public,      // the public keyring alone
    WithSecret,  // the public keyring, then the public halves of our secret keys
    SecretOnly,  // the public halves of our secret keys alone
    // The public halves first, then the public keyring: a secret key imported
    // lands among the halves, yet finds its public key when the keyring has it.
    SecretThenPublic,
};

struct SecretBlock {
    std::string bytes;
    std::string fingerprint;  // empty for a version-3 key
    int version = 0;
};

class Session {
  public:
    explicit Session(Terminal& terminal) : terminal_(terminal) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Locks the key directory, reads its keyrings and prepares the home.
    // A missing key directory is made (mode 0700) when `create` is set: for the
    // commands that make or add the first key.
    bool open(const std::string& keyDir, const std::string& pubring, std::string& error,
              bool create = false);

    const std::string& keyDir() const { return keyDir_; }
    const std::string& pubringPath() const { return pubring_; }
    const std::string& secringPath() const { return secring_; }

    Gpg gpg(Rings rings) const;
    // Gives keys their owner trust: `lines` of "FINGERPRINT:LEVEL:", as gpg's
    // --import-ownertrust takes them; false when gpg refuses them.
    bool importOwnerTrust(Rings rings, const std::string& lines) const;
    // Brings the home in step with secring.pgp (once per command).
    bool syncSecret(std::string& error);

    std::vector<ListedKey> listPublic(bool certifications);
    std::vector<ListedKey> listSecret();

    std::vector<SecretBlock>& secretBlocks();
    bool hasSecret(const std::string& fingerprint);
    void putSecretBlock(const std::string& fingerprint, std::string bytes);
    void removeSecretBlock(const std::string& fingerprint);
    // Exports the secret key from the home into secring.pgp's block.
    bool exportSecret(const std::string& fingerprint, const SecretString& passphrase,
                      std::string& error);

    // The fingerprint of one key block, as GnuPG reads it (empty when it cannot).
    std::string fingerprintOf(const std::string& block);

    int version3Public() const { return v3Public_; }
    // The key ids of the public keyring's version-3 keys.
    std::vector<std::string> version3KeyIds() const {
        return openpgp::version3KeyIds(pubOriginal_);
    }
    int version3Secret() const { return v3Secret_; }

    // A keyring file that will have to be written: refused early when it
    // cannot be (read-only file or directory, a symbolic link).
    bool checkWritable(const std::string& path, std::string& error) const;
    // Writes back whatever changed; false with a message when it could not
    // (or could only begin to: see changedFiles()).
    bool commit(std::string& error);
    // Some key directory file was replaced by commit(), or is being: a change
    // whose renames failed is completed by the next command.
    bool changedFiles() const { return changedFiles_; }
    // One of the key directory's own files (keyrings, trust database,
    // journal, and the files staged for them), which no output replaces.
    bool isOwnFile(const std::string& path) const;
    // Keeps what GnuPG learnt on the way where it can: the trust database's
    // computed validity and the keyring's cache of checked signatures (without
    // which every listing checks every self-signature again). A key directory
    // that cannot be written is left as it is: commands that change nothing
    // need not write it.
    void keepLearned();

    // A command is about to change the home's secret keys (make or import
    // one): the next command imports secring.pgp's keys again. False (with
    // the reason) when there is no home that may hold them.
    bool secretKeysTouched(std::string& error);

    // Why GnuPG's agent could not store secret keys in the home, when the
    // fault is the agent's, the home's or the disk's rather than the key's.
    std::optional<std::string> secretStoreFault() const;

  private:
    bool lockKeyDir(std::string& error);
    bool commitChanges(std::string& error);
    // The lock is let go while the person answers a question; taken again,
    // a change made meanwhile by another command makes this one change nothing.
    void waitForAnswer(bool waiting);
    void takeStamps();
    bool prepareHome(std::string& error);
    bool makeTemporaryHome(std::string& error);
    void takeFingerprints(const std::vector<std::string>& fingerprints);
    bool importSecret(std::string& error);
    void leaveKeptHome();
    bool keepOnlyMissingHalves(std::string& error);
    void splitSecret();
    void fingerprintEach();
    bool readKeyring(const std::string& path, std::string& data, int& v3, std::string& error);
    void stopAgent();
    // Work on secret keys leaves a kept home on disk for a home of its own.
    bool useSecretHome(std::string& error);
    bool copyPublicInto(const std::string& from);
    // The user's own keys (those of secring.pgp) that gpg is to trust
    // ultimately: all but those whose trust the user set.
    void trustOwnKeys();

    Terminal& terminal_;
    std::string keyDir_, pubring_, secring_, trustdb_;
    std::string home_;
    std::string socketDir_;  // where the home's agent listens
    int lockFd_ = -1;
    int homeLockFd_ = -1;            // the kept home's, held for the command
    bool keptHoldsSecrets_ = false;  // the kept home is in memory
    std::vector<std::string> trustedKeys_;
    std::string lostLock_;  // why the lock could not be taken again after a question
    std::string pubOriginal_, trustOriginal_, secOriginal_;
    bool pubExisted_ = false, trustExisted_ = false, secExisted_ = false;
    int v3Public_ = 0, v3Secret_ = 0;
    std::optional<std::vector<SecretBlock>> secret_;
    bool secretChanged_ = false;
    bool synced_ = false;
    // The home kept between commands, and how far it is in step.
    bool kept_ = false;
    bool secretImported_ = false;  // holds exactly secring.pgp's keys
    bool halvesReady_ = false;     // secpub.pgp laid out for them
    bool secretTouched_ = false;
    FileStamp pubAtOpen_, secAtOpen_;
    FileStamp pubNow_, secNow_, trustNow_;  // as this command last saw or wrote them
    bool changedFiles_ = false;
    bool stale_ = false;             // another command changed them meanwhile
    bool failed_ = false;            // a change was refused or not written
    FileStamp homePub_, homeTrust_;  // the home's copies as the key directory has them
};

// The key directory when no keyring is named: PGPPATH when set and not
// empty, else .pgp in the home directory (an absolute HOME, else the password
// database's; a relative HOME is not used).
std::string defaultKeyDir();

}  // namespace pgp
