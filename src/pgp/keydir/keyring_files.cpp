#include "pgp/keydir/keyring_files.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "pgp/base/files.h"
#include "pgp/base/interrupt.h"
#include "pgp/base/text.h"
#include "pgp/keydir/agent.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr const char* kOwnKeysName = "/tambrilo-own-keys";

std::string stampWords(const FileStamp& s) {
    return s.exists ? std::to_string(s.size) + "." + std::to_string(s.inode) + "." +
                          std::to_string(s.modifiedNs) + "." + std::to_string(s.changedNs)
                    : "none";
}

// The fingerprints that gpg's --export-ownertrust names: keys whose trust
// was set.
std::vector<std::string> ownerTrustSet(std::string_view exported) {
    std::vector<std::string> set;
    for (const auto& line : splitFields(exported, '\n')) {
        if (!line.empty() && line[0] != '#') {
            set.push_back(line.substr(0, line.find(':')));
        }
    }
    return set;
}

// Where the key directory has no trust database the home's is gpg's own,
// made from the keyring copy and our own keys alone: a command that changes
// trust writes its database to the key directory. It is kept while those
// stay as they were and nothing touched it since the last command left it;
// else it goes, and gpg makes it again, checking every key.
bool gnupgTrustHolds(const std::string& home, const HomeState& prior, bool madeFromTheSame) {
    const FileStamp now = stampOf(homeTrustdb(home));
    return !now.exists || (madeFromTheSame && prior.gnupgTrust.exists && prior.gnupgTrust == now);
}

}  // namespace

KeyringFiles::~KeyringFiles() {
    if (home_.active()) {
        home_.endAgent();
        if (home_.kept()) {
            leaveKeptHome();
        }
    }
    terminal_.setAnswerWait(nullptr);
}

void KeyringFiles::waitForAnswer(bool waiting) {
    if (waiting) {
        lock_.letGo();
        return;
    }
    auto taken = lock_.takeAgain();
    files_.lockBack(taken.ok(), taken.ok() ? std::string() : taken.error());
}

// A kept home is marked in step with the key directory only when every
// change GnuPG made in it reached the key directory too. A command that was
// refused or failed to write its change leaves it unmarked, so that the next
// one builds it afresh: nothing of such a command can reach the key
// directory later.
void KeyringFiles::leaveKeptHome() {
    const std::string& home = home_.path();
    ::unlink((home + "/keyparams").c_str());
    if (files_.stale() || files_.failed()) {
        takeState(home);
        return;
    }
    // gpg rewrites its files as it works, often with the same bytes.
    auto inStep = [](const std::string& copy, const std::string& original, const FileStamp& was) {
        if (stampOf(copy) == was) {
            return true;
        }
        return contentsIfReadable(copy) == contentsIfReadable(original);
    };
    // Without a trust database in the key directory the home's is GnuPG's
    // own, which the next command checks: no reason to build the home anew.
    if (interrupted() || !inStep(homePubring(home), files_.pubring(), files_.homePubInStep()) ||
        (files_.trustExisted() &&
         !inStep(homeTrustdb(home), files_.trustdb(), files_.homeTrustInStep()))) {
        return;
    }
    HomeState state;
    state.keyDir = files_.keyDir();
    state.pubring = stampOf(files_.pubring());
    state.secring = stampOf(files_.secring());
    state.trustdb = stampOf(files_.trustdb());
    if (!state.trustdb.exists) {
        state.gnupgTrust = stampOf(homeTrustdb(home));
    }
    bool secretSame =
        !secret_.changed() && !secretTouched_ && state.secring == files_.secringAtOpen();
    state.secretImported = secretImported_ && secretSame;
    state.halvesReady = halvesReady_ && secretSame && state.pubring == files_.pubringAtOpen();
    state.fingerprints = secret_.fingerprintsToKeep();
    putState(home, state);
}

util::Result<void> KeyringFiles::open(const std::string& keyDir, const std::string& pubring,
                                      bool create) {
    if (create && !pathExists(keyDir) && ::mkdir(keyDir.c_str(), 0700) != 0) {
        return util::Failure{"Cannot make the key directory " + util::visibleText(keyDir) + ": " +
                             std::strerror(errno) + "."};
    }
    if (auto locked = lock_.take(keyDir); !locked) {
        return locked;
    }
    terminal_.setAnswerWait([this](bool waiting) { waitForAnswer(waiting); });
    if (auto read = files_.read(terminal_, keyDir, pubring, secret_); !read) {
        return read;
    }
    if (auto prepared = prepareHome(); !prepared) {
        return prepared;
    }
    trustOwnKeys();
    return {};
}

// The home brought in step with the key directory: only the copies of files
// that changed since the last command are written again, and the secret keys
// are imported again only when secring.pgp changed.
util::Result<void> KeyringFiles::prepareHome() {
    sweepDeadHomes();
    std::optional<HomeState> prior;
    // The kept home comes locked for this command, which holds it to its end,
    // also while it lets the key directory's lock go to wait for an answer:
    // no other command sweeps or rebuilds it meanwhile; one that finds it
    // held works in a fresh home of its own.
    auto kept = home_.takeKept(files_.keyDir());
    if (kept) {
        // An agent still serving the home (one that could not be ended) would
        // answer with what it read before.
        home_.endAgent();
        prior = takeState(home_.path());
        if (prior && prior->keyDir != files_.keyDir()) {
            prior.reset();
        }
        if (!prior) {
            emptyDirectory(home_.path());
            keepSocketDir(home_.path(), home_.socketDir());
        } else if (!home_.holdsSecrets()) {
            prior->secretImported = false;  // a home on disk keeps none
        }
    } else {
        if (!kept.error().empty()) {
            terminal_.say(kept.error());
        }
        if (auto made = home_.makeFresh(); !made) {
            return made;
        }
    }
    if (!layOutCopies(prior)) {
        return util::Failure{"Cannot prepare the working directory " + home_.path() + "."};
    }
    files_.copiesInStep(stampOf(homePubring(home_.path())), stampOf(homeTrustdb(home_.path())));
    return {};
}

// The home's copies of the key directory's files, each written again only
// when the prior state of the home does not have it in step.
bool KeyringFiles::layOutCopies(const std::optional<HomeState>& prior) {
    const std::string& home = home_.path();
    bool pubSame =
        prior && prior->pubring == files_.pubringAtOpen() && pathExists(homePubring(home));
    // A home laid out by an earlier pgp may have another agent
    // configuration: the key files its agent wrote are not trusted then.
    const std::string agentConf = home + "/gpg-agent.conf";
    const auto conf = readWholeFile(agentConf);
    const bool confSame = conf && *conf == kHomeAgentConf;
    bool secSame = confSame && prior && prior->secring == files_.secringAtOpen();
    bool trustSame = prior && prior->trustdb == stampOf(files_.trustdb()) &&
                     (files_.trustExisted() ? pathExists(homeTrustdb(home))
                                            : gnupgTrustHolds(home, *prior, pubSame && secSame));
    bool ok = (confSame || writeHomeFile(agentConf, kHomeAgentConf)) &&
              (pubSame || writeHomeFile(homePubring(home), files_.publicKeys()));
    if (!trustSame) {
        ::unlink(homeTrustdb(home).c_str());
        ok = ok && (!files_.trustExisted() || writeHomeFile(homeTrustdb(home), files_.trust()));
    }
    if (secret_.empty()) {
        // No secret keys: nothing to import, and no halves beside the keyring.
        FileStamp halves = stampOf(homeHalves(home));
        secretImported_ = true;
        halvesReady_ = halves.exists && halves.size == 0;
        removeSubtree(home, "private-keys-v1.d");
    } else if (secSame && prior->secretImported) {
        secretImported_ = true;
        halvesReady_ = prior->halvesReady && pubSame && pathExists(homeHalves(home));
        secret_.takeFingerprints(prior->fingerprints);
    } else {
        removeSubtree(home, "private-keys-v1.d");
        if (secSame) {
            secret_.takeFingerprints(prior->fingerprints);
        }
    }
    // Until they are made, the halves are an empty file (one that is empty
    // already is left as it is).
    const FileStamp halves = stampOf(homeHalves(home));
    if (!halvesReady_ && (!halves.exists || halves.size != 0)) {
        ok = ok && writeHomeFile(homeHalves(home), "");
    }
    if (ok && !pubSame && !files_.publicKeys().empty()) {
        checkSignaturesOnce();
    }
    return ok;
}

// gpg marks in a keyring file the signatures it has checked, but only in a
// file it wrote itself: in a copy of a keyring that came from elsewhere (a
// key made by gpg --gen-key, one added by PGP 2) it checks the
// self-signatures of every key it reads again in every command, a
// millisecond or so each (a listing of 1000 ed25519 keys took half a
// second, and each decryption five milliseconds more). They are checked
// once when the copy is made and stay marked while the copy serves; a copy
// left unmarked only costs that time again.
void KeyringFiles::checkSignaturesOnce() {
    GpgJob job;
    job.args = {"--batch", "--rebuild-keydb-caches"};
    (void)gpg(Rings::Public).run(job);
}

Gpg KeyringFiles::gpg(Rings rings) const {
    const std::string& home = home_.path();
    std::vector<std::string> args{"--homedir",
                                  home,
                                  "--no-tty",
                                  "--no-greeting",
                                  "--with-colons",
                                  "--fixed-list-mode",
                                  "--pinentry-mode",
                                  "loopback",
                                  "--no-symkey-cache",
                                  "--no-default-keyring",
                                  "--trustdb-name",
                                  homeTrustdb(home),
                                  "--trust-model",
                                  "pgp",
                                  "--marginals-needed",
                                  "2",
                                  "--completes-needed",
                                  "1",
                                  "--no-auto-key-retrieve",
                                  "--keyid-format",
                                  "long",
                                  "--display-charset",
                                  "utf-8",
                                  "--utf8-strings",
                                  "--lock-never",
                                  "--no-permission-warning"};
    for (const auto& id : trustedKeys_) {
        args.insert(args.end(), {"--trusted-key", id});
    }
    std::string pub = "gnupg-ring:" + homePubring(home), halves = "gnupg-ring:" + homeHalves(home);
    switch (rings) {
        case Rings::Public:
            args.insert(args.end(), {"--keyring", pub});
            break;
        case Rings::WithSecret:
            args.insert(args.end(), {"--keyring", pub, "--keyring", halves});
            break;
        case Rings::SecretOnly:
            // Without the public keyring gpg would find no public key for our
            // own keys: a trust database check now would lose their validity.
            args.insert(args.end(), {"--keyring", halves, "--trust-model", "always"});
            break;
        case Rings::SecretThenPublic:
            args.insert(args.end(), {"--keyring", halves, "--keyring", pub});
            break;
    }
    return Gpg(home, args);
}

// GnuPG trusts its own keys ultimately. Ours are those of secring.pgp,
// however it came there (copied over from GnuPG, say, without a trust
// database): each is given to gpg as a trusted key unless the trust database
// holds a trust set for it. What that gives is kept in the kept home while
// secring.pgp and the trust database stay as they are.
void KeyringFiles::trustOwnKeys() {
    trustedKeys_.clear();
    if (secret_.empty()) {
        return;
    }
    std::string key = "own-keys " + stampWords(files_.secringAtOpen()) + " " +
                      stampWords(stampOf(files_.trustdb()));
    std::string cacheFile = home_.path() + kOwnKeysName;
    auto cached = home_.kept() ? contentsIfReadable(cacheFile) : std::nullopt;
    auto lines = cached ? splitFields(*cached, '\n') : std::vector<std::string>{};
    if (lines.size() >= 2 && lines[0] == key) {
        for (const auto& id : splitFields(lines[1], ' ')) {
            if (!id.empty()) {
                trustedKeys_.push_back(id);
            }
        }
        return;
    }
    std::vector<std::string> set;
    if (files_.trustExisted()) {
        GpgJob job;
        job.args = {"--export-ownertrust"};
        set = ownerTrustSet(gpg(Rings::Public).run(job).output);
    }
    std::string ids;
    for (const auto& b : secret_.blocks(gpg(Rings::SecretOnly))) {
        if (b.fingerprint.size() >= 16 &&
            std::find(set.begin(), set.end(), b.fingerprint) == set.end()) {
            trustedKeys_.push_back(b.fingerprint.substr(b.fingerprint.size() - 16));
            ids += (ids.empty() ? "" : " ") + trustedKeys_.back();
        }
    }
    if (home_.kept()) {
        if (lines.size() < 2 || lines[1] != ids) {
            dropListing(home_.path());  // its validities were without them
        }
        writeHomeFile(cacheFile, key + "\n" + ids + "\n");
    }
}

bool KeyringFiles::hasSecret(const std::string& fingerprint) {
    return secret_.has(fingerprint, gpg(Rings::SecretOnly));
}

void KeyringFiles::putSecretBlock(const std::string& fingerprint, std::string bytes) {
    secret_.put(fingerprint, std::move(bytes), gpg(Rings::SecretOnly));
}

bool KeyringFiles::removeSecretKey(const std::string& fingerprint) {
    secret_.remove(fingerprint, gpg(Rings::SecretOnly));
    return true;  // gone from secring.pgp once the command commits
}

std::optional<std::string> KeyringFiles::secretKeyData(const std::string& fingerprint) {
    for (const auto& b : secret_.blocks(gpg(Rings::SecretOnly))) {
        if (b.fingerprint == fingerprint) {
            return b.bytes;
        }
    }
    return std::nullopt;
}

std::vector<ListedKey> KeyringFiles::listPublic(bool certifications) {
    // The kept home keeps the last listing of its keys, which holds while
    // neither the keyring nor the trust database changed and nothing in it
    // expired since.
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (home_.kept() && !certifications) {
        if (auto cached = cachedListing(home_.path(), now)) {
            return parseColonListing(*cached);
        }
    }
    // Read as gpg writes it: most of the listing is parsed while gpg works.
    ColonListingReader listing;
    GpgJob job;
    job.args = {"--with-fingerprint", certifications ? "--list-sigs" : "--list-keys"};
    job.sink = [&listing](std::string_view piece) {
        listing.take(piece);
        return true;
    };
    auto out = gpg(Rings::Public).run(job);
    if (home_.kept() && !certifications && out.ok()) {
        cacheListing(home_.path(), listing.text(), now);
    }
    return listing.finish();
}

util::Result<void> KeyringFiles::commit() {
    return files_.commit(home_.path(), gpg(Rings::Public), secret_);
}

}  // namespace pgp
