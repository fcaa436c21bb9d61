/*
 * Reads a key directory's public ring, secret ring and trust database, and later writes back what
 * changed in the copies of a GnuPG home that gpg works on. The bytes read are kept as originals,
 * against which the home's copies are compared to decide what needs writing. File stamps serve two
 * ends: those of the key directory reveal another command's changes after the lock was let go, and
 * those of the home spare reading copies that gpg left alone. A commit replaces the changed files
 * as a group, while the learnt data is written file by file and its failures are passed over.
 */
#include "pgp/keydir/keyring_copies.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "openpgp/packets.h"
#include "pgp/base/files.h"
#include "pgp/base/interrupt.h"
#include "pgp/base/pending_file.h"
#include "pgp/keydir/keyring_set.h"
#include "pgp/keydir/version3_blocks.h"

namespace pgp {

std::string homePubring(const std::string& home) {
    return home + "/pubring.pgp";
}
std::string homeHalves(const std::string& home) {
    return home + "/secpub.pgp";
}
std::string homeTrustdb(const std::string& home) {
    return home + "/trustdb.gpg";
}

namespace {

// A keyring's bytes and its number of version-3 keys.
struct KeyringContents {
    std::string data;
    int version3 = 0;
};

// The keyring at `path`; empty when there is none.
util::Result<KeyringContents> readKeyring(const std::string& path) {
    KeyringContents ring;
    // A missing ring and an empty one both give no bytes and a count of 0, so a caller that must
    // tell them apart has to check the path itself.
    if (!pathExists(path)) {
        return ring;
    }
    auto got = readWholeFile(path);
    if (!got) {
        return util::Failure{"Cannot read the keyring " + got.error() + "."};
    }
    ring.data = std::move(*got);
    if (ring.data.empty()) {
        return ring;
    }
    auto blocks = openpgp::splitKeyBlocks(ring.data);
    if (!blocks) {
        return util::Failure{"The keyring " + path +
                             " is damaged or not a keyring; it is left as it is."};
    }
    for (const auto& b : *blocks) {
        // Versions 2 and 3 are counted alike here.
        if (b.version < 4) {
            ++ring.version3;
        }
    }
    return ring;
}

// Validity follows every change at once (gpg marks its cache stale only for
// some of them: removing a key leaves our own keys' validity unknown).
util::Result<void> recomputeValidity(const Gpg& gpg) {
    GpgJob recompute;
    recompute.args = {"--batch", "--update-trustdb"};
    // It asks for the owner trust of each key it meets that has none: skipped,
    // the trust left unknown, as it was.
    recompute.answer = [](const StatusLine& q, const RunStatus&) -> std::optional<SecretString> {
        if (q.status == Status::GetLine && q.arg(0) == "edit_ownertrust.value") {
            return SecretString("s");
        }
        return std::nullopt;
    };
    if (!gpg.run(recompute).ok()) {
        return util::Failure{
            "GnuPG could not bring the trust database up to date; no file was changed."};
    }
    return {};
}

}  // namespace

util::Result<void> KeyringCopies::read(Terminal& terminal, const std::string& keyDir,
                                       const std::string& pubring, SecretRing& secret) {
    keyDir_ = keyDir;
    pubring_ = pubring;
    secring_ = keyDir + "/secring.pgp";
    trustdb_ = keyDir + "/trustdb.gpg";
    std::vector<std::string> notes;
    // This has to come before the existence checks, stamps and reads below, since it may change
    // the very files they describe. Its notes are shown even when it fails.
    auto settled = settleReplacement(keyDir_, {pubring_, secring_, trustdb_}, notes);
    for (const auto& n : notes) {
        terminal.say(n);
    }
    if (!settled) {
        return settled;
    }
    pubExisted_ = pathExists(pubring_);
    trustExisted_ = pathExists(trustdb_);
    pubAtOpen_ = stampOf(pubring_);
    secAtOpen_ = stampOf(secring_);
    // Stamps are taken before the contents are read: a change that slips in between then shows up
    // as a differing stamp, instead of old bytes passing under a new stamp.
    takeStamps();
    auto pub = readKeyring(pubring_);
    if (!pub) {
        return util::Failure{pub.error()};
    }
    auto sec = readKeyring(secring_);
    if (!sec) {
        return util::Failure{sec.error()};
    }
    pubOriginal_ = std::move(pub->data);
    v3Public_ = pub->version3;
    v3Secret_ = sec->version3;
    secret.read(std::move(sec->data));
    if (trustExisted_) {
        auto got = readWholeFile(trustdb_);
        if (!got) {
            return util::Failure{"Cannot read the trust database " + got.error() + "."};
        }
        trustOriginal_ = std::move(*got);
    }
    return {};
}

void KeyringCopies::takeStamps() {
    pubNow_ = stampOf(pubring_);
    secNow_ = stampOf(secring_);
    trustNow_ = stampOf(trustdb_);
}

// Once set, the stale mark is not cleared by any method here: commits are refused and keepLearned
// returns at once, because the bytes in memory may no longer match the directory.
void KeyringCopies::lockBack(bool taken, const std::string& error) {
    if (!taken) {
        lostLock_ = error;
        stale_ = true;
    } else if (stampOf(pubring_) != pubNow_ || stampOf(secring_) != secNow_ ||
               stampOf(trustdb_) != trustNow_) {
        stale_ = true;
    }
}

// The caller passes the stamps of the home's copies at a moment when they match the originals; a
// later difference is what makes keepLearned read them.
void KeyringCopies::copiesInStep(const FileStamp& pub, const FileStamp& trust) {
    homePub_ = pub;
    homeTrust_ = trust;
}

util::Result<void> KeyringCopies::checkWritable(const std::string& path) const {
    if (auto replaceable = replaceableKeyring(path); !replaceable) {
        return replaceable;
    }
    // For a file that does not exist yet the directory must be writable, since the file will be
    // created there.
    if (pathExists(path) ? ::access(path.c_str(), W_OK) != 0
                         : ::access(dirName(path).c_str(), W_OK) != 0) {
        return util::Failure{"Cannot write " + path + ": " + std::strerror(errno) +
                             "; nothing was changed."};
    }
    return {};
}

bool KeyringCopies::isOwnFile(const std::string& path) const {
    for (const auto& own : {pubring_, secring_, trustdb_, journalPath(keyDir_),
                            stagedPath(pubring_), stagedPath(secring_), stagedPath(trustdb_)}) {
        // The second test compares base name and directory, so a ring, journal or staged file can
        // be recognised by its place even while it does not exist.
        if (sameFile(path, own) ||
            (baseName(path) == baseName(own) && sameFile(dirName(path), dirName(own)))) {
            return true;
        }
    }
    return false;
}

util::Result<void> KeyringCopies::commit(const std::string& home, const Gpg& gpg,
                                         SecretRing& secret) {
    auto committed = commitChanges(home, gpg, secret);
    if (!committed) {
        // Recorded for refusals, such as an interrupt or a stale directory, as well as for failed
        // writes.
        failed_ = true;
    }
    return committed;
}

util::Result<void> KeyringCopies::mayCommit() const {
    if (interrupted()) {
        return util::Failure{"Interrupted; no file was changed."};
    }
    if (stale_) {
        // With no lock error stored, the lock was regained but a stamp differed, which means that
        // the files changed in the meantime.
        return util::Failure{!lostLock_.empty()
                                 ? lostLock_
                                 : "Another pgp command changed the keyrings while this one"
                                   " waited for an answer; no file was changed. Give the"
                                   " command again."};
    }
    return {};
}

util::Result<void> KeyringCopies::commitChanges(const std::string& home, const Gpg& gpg,
                                                SecretRing& secret) {
    if (auto may = mayCommit(); !may) {
        return may;
    }
    // gpg may rewrite the home's trust database here, so this must run before the copies are read
    // below.
    if (auto recomputed = recomputeValidity(gpg); !recomputed) {
        return recomputed;
    }
    ChangedCopies changed;
    // A copy that cannot be read falls back to the original bytes and so counts as unchanged,
    // instead of emptying the user's file.
    changed.pub = contentsIfReadable(homePubring(home)).value_or(pubOriginal_);
    changed.trust = contentsIfReadable(homeTrustdb(home)).value_or(trustOriginal_);
    // An empty copy is no change where no ring existed, which avoids creating an empty file; where
    // one existed, removing its last key does count. An empty trust database is not written in
    // either case.
    changed.pubChanged = changed.pub != pubOriginal_ && !(changed.pub.empty() && !pubExisted_);
    changed.trustChanged = changed.trust != trustOriginal_ && !changed.trust.empty();
    changed.secretChanged = secret.changed();
    if (auto writable = checkChangedWritable(changed); !writable) {
        return writable;
    }
    // Merged after the comparison, with the original ring as the source of what gpg's copy may
    // lack.
    if (changed.pubChanged) {
        changed.pub = keepVersion3(pubOriginal_, changed.pub);
    }
    std::vector<NewFile> files = newFiles(changed, secret);
    ReplacementResult done = files.empty() ? ReplacementResult{} : replaceTogether(keyDir_, files);
    // Originals, stamps and the changed flag are still as they were, so they go on describing the
    // files on disk.
    if (done.state == Replacement::NotDone) {
        return util::Failure{done.error};
    }
    // Set before the Completing case returns its error, because files may already have been
    // replaced by then. Earlier commits keep the flag true even if this one writes nothing.
    changedFiles_ = changedFiles_ || !files.empty();
    if (done.state == Replacement::Completing) {
        return util::Failure{done.error};
    }
    written(home, std::move(changed), secret);
    return {};
}

util::Result<void> KeyringCopies::checkChangedWritable(const ChangedCopies& changed) const {
    // All changed targets are tested before the first is replaced, so one that cannot be written
    // stops the whole commit. Unchanged files may be read-only.
    for (const auto& [isChanged, path] :
         {std::pair{changed.pubChanged, &pubring_}, std::pair{changed.secretChanged, &secring_},
          std::pair{changed.trustChanged, &trustdb_}}) {
        if (isChanged) {
            if (auto writable = checkWritable(*path); !writable) {
                return writable;
            }
        }
    }
    return {};
}

// The order is public ring, secret ring, trust database, with unchanged ones left out; an empty
// list makes the commit skip the replacement.
std::vector<NewFile> KeyringCopies::newFiles(const ChangedCopies& changed,
                                             const SecretRing& secret) const {
    std::vector<NewFile> files;
    if (changed.pubChanged) {
        files.push_back({pubring_, changed.pub, Secrecy::Plain});
    }
    if (changed.secretChanged) {
        files.push_back({secring_, secret.joined(), Secrecy::Secret});
    }
    if (changed.trustChanged) {
        files.push_back({trustdb_, changed.trust, Secrecy::Secret});
    }
    return files;
}

void KeyringCopies::written(const std::string& home, ChangedCopies changed, SecretRing& secret) {
    // Without new stamps, the next lockBack would take this command's own writes for those of
    // another and refuse further commits.
    takeStamps();
    if (changed.pubChanged) {
        pubOriginal_ = std::move(changed.pub);
        pubExisted_ = true;
        // The home's copy has now been dealt with, so keepLearned need not read it again unless
        // gpg touches it after this.
        homePub_ = stampOf(homePubring(home));
    }
    secret.written();
    if (changed.trustChanged) {
        trustOriginal_ = std::move(changed.trust);
        trustExisted_ = true;
        homeTrust_ = stampOf(homeTrustdb(home));
    }
}

// Keeps what GnuPG learnt on the way where it can: the trust database's
// computed validity and the keyring's cache of checked signatures (without
// which every listing checks every self-signature again). A key directory
// that cannot be written is left as it is.
void KeyringCopies::keepLearned(const std::string& home) {
    if (stale_) {
        return;  // what this command read is no longer what the directory holds
    }
    // Copies that gpg did not touch since they last matched need no reading.
    std::optional<std::string> pub, trust;
    // An equal stamp leaves the optional unset, and the write further down is then skipped.
    if (stampOf(homePubring(home)) != homePub_) {
        pub = contentsIfReadable(homePubring(home));
    }
    if (stampOf(homeTrustdb(home)) != homeTrust_) {
        trust = contentsIfReadable(homeTrustdb(home));
    }
    // Asked after the reads and before the first write, so an interrupt up to here leaves the key
    // directory's files alone.
    if (interrupted()) {
        return;
    }
    // The same rule as in a commit: an empty copy does not create a ring that was not there. An
    // unwritable target is skipped without a message.
    if (pub && *pub != pubOriginal_ && !(pub->empty() && !pubExisted_) && checkWritable(pubring_)) {
        std::string kept = keepVersion3(pubOriginal_, *pub);
        if (writeFileAtomically(pubring_, kept, Secrecy::Plain)) {
            // Updated after a successful write, so that the remembered bytes still match the file
            // when writing fails.
            pubOriginal_ = std::move(kept);
            homePub_ = stampOf(homePubring(home));
        }
    }
    // A trust database is kept only where there is one: a listing in an empty
    // directory leaves nothing behind.
    if (trust && trustExisted_ && !trust->empty() && *trust != trustOriginal_ &&
        checkWritable(trustdb_) && writeFileAtomically(trustdb_, *trust, Secrecy::Secret)) {
        // Reached when the write succeeded: the conditions run from left to right, with the write
        // last.
        trustOriginal_ = std::move(*trust);
        homeTrust_ = stampOf(homeTrustdb(home));
    }
}

}  // namespace pgp
