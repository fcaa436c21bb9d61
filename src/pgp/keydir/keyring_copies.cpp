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

bool KeyringCopies::readKeyring(const std::string& path, std::string& data, int& v3,
                                std::string& error) {
    if (!pathExists(path)) {
        return true;
    }
    auto got = readWholeFile(path, error);
    if (!got) {
        error = "Cannot read the keyring " + error + ".";
        return false;
    }
    data = std::move(*got);
    if (data.empty()) {
        return true;
    }
    auto blocks = openpgp::splitKeyBlocks(data);
    if (!blocks) {
        error = "The keyring " + path + " is damaged or not a keyring; it is left as it is.";
        return false;
    }
    for (const auto& b : *blocks) {
        if (b.version < 4) {
            ++v3;
        }
    }
    return true;
}

bool KeyringCopies::read(Terminal& terminal, const std::string& keyDir, const std::string& pubring,
                         SecretRing& secret, std::string& error) {
    keyDir_ = keyDir;
    pubring_ = pubring;
    secring_ = keyDir + "/secring.pgp";
    trustdb_ = keyDir + "/trustdb.gpg";
    std::vector<std::string> notes;
    bool settled = settleReplacement(keyDir_, {pubring_, secring_, trustdb_}, error, notes);
    for (const auto& n : notes) {
        terminal.say(n);
    }
    if (!settled) {
        return false;
    }
    pubExisted_ = pathExists(pubring_);
    trustExisted_ = pathExists(trustdb_);
    pubAtOpen_ = stampOf(pubring_);
    secAtOpen_ = stampOf(secring_);
    takeStamps();
    std::string sec;
    if (!readKeyring(pubring_, pubOriginal_, v3Public_, error) ||
        !readKeyring(secring_, sec, v3Secret_, error)) {
        return false;
    }
    secret.read(std::move(sec));
    if (trustExisted_) {
        auto got = readWholeFile(trustdb_, error);
        if (!got) {
            error = "Cannot read the trust database " + error + ".";
            return false;
        }
        trustOriginal_ = std::move(*got);
    }
    return true;
}

void KeyringCopies::takeStamps() {
    pubNow_ = stampOf(pubring_);
    secNow_ = stampOf(secring_);
    trustNow_ = stampOf(trustdb_);
}

void KeyringCopies::lockBack(bool taken, const std::string& error) {
    if (!taken) {
        lostLock_ = error;
        stale_ = true;
    } else if (stampOf(pubring_) != pubNow_ || stampOf(secring_) != secNow_ ||
               stampOf(trustdb_) != trustNow_) {
        stale_ = true;
    }
}

void KeyringCopies::copiesInStep(const FileStamp& pub, const FileStamp& trust) {
    homePub_ = pub;
    homeTrust_ = trust;
}

bool KeyringCopies::checkWritable(const std::string& path, std::string& error) const {
    if (!replaceableKeyring(path, error)) {
        return false;
    }
    if (pathExists(path) ? ::access(path.c_str(), W_OK) != 0
                         : ::access(dirName(path).c_str(), W_OK) != 0) {
        error = "Cannot write " + path + ": " + std::strerror(errno) + "; nothing was changed.";
        return false;
    }
    return true;
}

bool KeyringCopies::isOwnFile(const std::string& path) const {
    for (const auto& own : {pubring_, secring_, trustdb_, journalPath(keyDir_),
                            stagedPath(pubring_), stagedPath(secring_), stagedPath(trustdb_)}) {
        if (sameFile(path, own) ||
            (baseName(path) == baseName(own) && sameFile(dirName(path), dirName(own)))) {
            return true;
        }
    }
    return false;
}

bool KeyringCopies::commit(const std::string& home, const Gpg& gpg, SecretRing& secret,
                           std::string& error) {
    if (!commitChanges(home, gpg, secret, error)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool KeyringCopies::commitChanges(const std::string& home, const Gpg& gpg, SecretRing& secret,
                                  std::string& error) {
    if (interrupted()) {
        error = "Interrupted; no file was changed.";
        return false;
    }
    if (stale_) {
        error = !lostLock_.empty()
                    ? lostLock_
                    : "Another pgp command changed the keyrings while this one waited for an"
                      " answer; no file was changed. Give the command again.";
        return false;
    }
    // Validity follows every change at once (gpg marks its cache stale only
    // for some of them: removing a key leaves our own keys' validity unknown).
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
        error = "GnuPG could not bring the trust database up to date; no file was changed.";
        return false;
    }
    std::string ignored;
    auto pub = readWholeFile(homePubring(home), ignored).value_or(pubOriginal_);
    auto trust = readWholeFile(homeTrustdb(home), ignored).value_or(trustOriginal_);
    bool pubChanged = pub != pubOriginal_ && !(pub.empty() && !pubExisted_);
    bool trustChanged = trust != trustOriginal_ && !trust.empty();
    bool secretChanged = secret.changed();
    if ((pubChanged && !checkWritable(pubring_, error)) ||
        (secretChanged && !checkWritable(secring_, error)) ||
        (trustChanged && !checkWritable(trustdb_, error))) {
        return false;
    }
    std::string kept = pubChanged ? keepVersion3(pubOriginal_, pub) : "";
    std::vector<NewFile> files;
    if (pubChanged) {
        files.push_back({pubring_, kept, Secrecy::Plain});
    }
    if (secretChanged) {
        files.push_back({secring_, secret.joined(), Secrecy::Secret});
    }
    if (trustChanged) {
        files.push_back({trustdb_, trust, Secrecy::Secret});
    }
    Replacement done = files.empty() ? Replacement::Done : replaceTogether(keyDir_, files, error);
    if (done == Replacement::NotDone) {
        return false;
    }
    changedFiles_ = changedFiles_ || !files.empty();
    if (done == Replacement::Completing) {
        return false;
    }
    takeStamps();
    if (pubChanged) {
        pubOriginal_ = std::move(kept);
        pubExisted_ = true;
        homePub_ = stampOf(homePubring(home));
    }
    secret.written();
    if (trustChanged) {
        trustOriginal_ = std::move(trust);
        trustExisted_ = true;
        homeTrust_ = stampOf(homeTrustdb(home));
    }
    return true;
}

// Keeps what GnuPG learnt on the way where it can: the trust database's
// computed validity and the keyring's cache of checked signatures (without
// which every listing checks every self-signature again). A key directory
// that cannot be written is left as it is.
void KeyringCopies::keepLearned(const std::string& home) {
    if (stale_) {
        return;  // what this command read is no longer what the directory holds
    }
    std::string ignored;
    // Copies that gpg did not touch since they last matched need no reading.
    std::optional<std::string> pub, trust;
    if (stampOf(homePubring(home)) != homePub_) {
        pub = readWholeFile(homePubring(home), ignored);
    }
    if (stampOf(homeTrustdb(home)) != homeTrust_) {
        trust = readWholeFile(homeTrustdb(home), ignored);
    }
    if (interrupted()) {
        return;
    }
    if (pub && *pub != pubOriginal_ && !(pub->empty() && !pubExisted_) &&
        checkWritable(pubring_, ignored)) {
        std::string kept = keepVersion3(pubOriginal_, *pub);
        if (writeFileAtomically(pubring_, kept, Secrecy::Plain, ignored)) {
            pubOriginal_ = std::move(kept);
            homePub_ = stampOf(homePubring(home));
        }
    }
    // A trust database is kept only where there is one: a listing in an empty
    // directory leaves nothing behind.
    if (trust && trustExisted_ && !trust->empty() && *trust != trustOriginal_ &&
        checkWritable(trustdb_, ignored) &&
        writeFileAtomically(trustdb_, *trust, Secrecy::Secret, ignored)) {
        trustOriginal_ = std::move(*trust);
        homeTrust_ = stampOf(homeTrustdb(home));
    }
}

}  // namespace pgp
