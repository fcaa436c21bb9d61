#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pgp/base/terminal.h"
#include "pgp/gpg/gpg.h"
#include "pgp/gpg/keylist.h"
#include "util/result.h"

// One command's work on one key store: a PGP 2 key directory of keyring
// files (keyring_files.h), which GnuPG works on through a private home of
// its own, or a GnuPG home (gnupg_home.h), on which gpg works as it is. The
// commands see the keys through this one interface; what differs is the
// store's.

namespace pgp {

enum class Rings {
    Public,      // the public keyring alone
    WithSecret,  // the public keyring, then the public halves of our secret keys
    SecretOnly,  // the public halves of our secret keys alone
    // The public halves first, then the public keyring: a secret key imported
    // lands among the halves, yet finds its public key when the keyring has it.
    SecretThenPublic,
};

class Session {
  public:
    Session() = default;
    virtual ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The key directory (a GnuPG home's directory for a home), the file of its
    // public keys and the place of its secret keys.
    virtual const std::string& keyDir() const = 0;
    virtual const std::string& pubringPath() const = 0;
    virtual const std::string& secringPath() const = 0;

    // gpg on the store. On a GnuPG home `rings` makes no difference: the home
    // holds all its keys together.
    virtual Gpg gpg(Rings rings) const = 0;
    // Gives keys their owner trust: `lines` of "FINGERPRINT:LEVEL:", as gpg's
    // --import-ownertrust takes them; false when gpg refuses them.
    bool importOwnerTrust(Rings rings, const std::string& lines) const;
    // The secret keys are ready for use (once per command).
    virtual util::Result<void> syncSecret() = 0;

    virtual std::vector<ListedKey> listPublic(bool certifications) = 0;
    // The public keys as the store's own key file holds them, read without
    // gpg, in gpg's order: key ids (subkeys' too), fingerprints, dates and
    // user ids, the primary one first. Their validity is 'r' or 'e' where
    // the key's own signatures (not checked) revoke it or let it expire, '?'
    // where a revocation names no issuer or another key, '-' otherwise; no
    // capabilities, and nothing of the trust database (switched off). Nothing
    // where the store has no such file or it cannot be read whole.
    virtual std::optional<std::vector<ListedKey>> keysOfFile() const { return std::nullopt; }
    virtual std::vector<ListedKey> listSecret() = 0;
    virtual bool hasSecret(const std::string& fingerprint) = 0;
    // The secret key as a key file holds it; nothing when it cannot be had.
    virtual std::optional<std::string> secretKeyData(const std::string& fingerprint) = 0;
    // Takes the secret key out of the store: from secring.pgp when the command
    // commits, from a GnuPG home at once, after gpg's own question.
    virtual bool removeSecretKey(const std::string& fingerprint) = 0;
    // A secret key block that GnuPG took, for secring.pgp (a GnuPG home keeps
    // what gpg took: nothing more to do).
    virtual void putSecretBlock(const std::string& fingerprint, std::string bytes) = 0;
    // The secret key as GnuPG now holds it (made or changed), kept: in
    // secring.pgp's block for a PGP 2 key directory; a GnuPG home holds it.
    virtual util::Result<void> exportSecret(const std::string& fingerprint,
                                            const SecretString& passphrase) = 0;

    // The public keyring's version-3 keys: their number and key ids.
    virtual int version3Public() const { return 0; }
    virtual std::vector<std::string> version3KeyIds() const { return {}; }
    virtual int version3Secret() const { return 0; }

    // A file of the store that will have to be written: refused early when it
    // cannot be.
    virtual util::Result<void> checkWritable(const std::string& path) const = 0;
    // The public keyring, and the secret keys' place too when `withSecret`.
    util::Result<void> checkRingsWritable(bool withSecret) const;
    // Makes what the command changed last; a failure when it could not (or
    // could only begin to: see changedFiles()).
    virtual util::Result<void> commit() = 0;
    // Some file of the store was changed by the command, or is being.
    virtual bool changedFiles() const = 0;
    // One of the store's own files, which no output replaces.
    virtual bool isOwnFile(const std::string& path) const = 0;
    // Keeps what GnuPG learnt on the way where it can (see keyring_files.h).
    virtual void keepLearned() {}
    // gpg needs GnuPG's agent no more in this command (a decryption has its
    // session key): an agent that the command started may begin to end. It
    // is gone before the command ends, as every such agent is; one started
    // again meanwhile is ended then too. The user's own agent stays.
    virtual void agentNoLongerNeeded() {}
    // A command is about to change the secret keys (make or import one).
    virtual util::Result<void> secretKeysTouched() = 0;
    // Why GnuPG's agent could not store secret keys, when the fault is the
    // agent's, the home's or the disk's rather than the key's.
    virtual std::optional<std::string> secretStoreFault() const = 0;

    // A GnuPG home: its keys are GnuPG's, changed by gpg alone.
    virtual bool gnupgHome() const { return false; }
    // Pass phrases are asked by the user's pinentry, through GnuPG's agent,
    // not by pgp.
    virtual bool pinentryAsks() const { return false; }
    // The key that signs when none is named: the home's gpg.conf
    // default-key; nothing for a PGP 2 key directory.
    virtual std::optional<std::string> defaultKey() const { return std::nullopt; }
};

// Whether the command may have gpg reach the agent (secret keys, pass
// phrases); a GnuPG home's agent is checked first only when it may.
enum class AgentUse { MayReach, Never };

// Opens the key store of `keyDir` for one command: a GnuPG home as it is
// (a keyring argument of pubring.pgp or secring.pgp in it means its public
// or secret keys), else the PGP 2 key directory, its public keyring
// `pubring`; made (mode 0700) when `create` is set and it is missing.
util::Result<std::unique_ptr<Session>> openSession(Terminal& terminal, const std::string& keyDir,
                                                   const std::string& pubring, bool create = false,
                                                   AgentUse agent = AgentUse::MayReach);

// The secret keys of a listing, given the validity and capabilities that the
// listing of the public keys `publicKeys` shows for them.
void takePublicValidity(std::vector<ListedKey>& secretKeys,
                        const std::vector<ListedKey>& publicKeys);

// The key directory when no keyring is named: PGPPATH when set and not
// empty, else the shell's choice for the home directory (an absolute HOME,
// else the password database's; a relative HOME is not used): ~/.pgp when it
// exists, else GnuPG's home when it holds keys, else ~/.pgp.
std::string defaultKeyDir();

}  // namespace pgp
