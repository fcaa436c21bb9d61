// The secret keys' side of a PGP 2 key directory: secring.pgp's keys taken
// into the private home when a command first needs them (and only there
// where the home may hold them), the public halves laid out beside the
// public keyring for the keys it lacks, and a changed key exported back
// into secring.pgp's block.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include "openpgp/agent_key_file.h"
#include "openpgp/keyring_reader.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"
#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "pgp/keydir/agent.h"
#include "pgp/keydir/keyring_files.h"
#include "util/upper_hex.h"
#include "util/visible_text.h"

namespace pgp {

util::Result<void> KeyringFiles::syncSecret() {
    if (synced_) {
        return {};
    }
    if (auto home = useSecretHome(); !home) {
        return home;
    }
    // The agent is needed from here on: by the import of the keys, by the
    // work on them.
    home_.startAgent();
    synced_ = true;
    if (!secretImported_) {
        if (auto imported = importSecret(); !imported) {
            return imported;
        }
    }
    if (halvesReady_) {
        return {};
    }
    if (auto halves = keepOnlyMissingHalves(); !halves) {
        return halves;
    }
    halvesReady_ = true;
    return {};
}

// Takes secring.pgp's keys into the home. A key GnuPG cannot use is left
// out; keys that cannot be stored because of the agent, the home or the disk
// fail the command.
util::Result<void> KeyringFiles::importSecret() {
    // The import lists the keys as it takes them: their fingerprints, when
    // not read yet, come from there rather than from a run of their own.
    // The keys are the user's own, not new ones: the owner trust set for
    // them stays (gpg clears it for a key new to the keyrings it reads, here
    // the halves alone, and the trust database then changes and is checked
    // all over again by every command that takes the keys).
    bool known = secret_.known();
    if (!known) {
        secret_.split();
    }
    std::string modern = secret_.modern();
    if (modern.empty() || writeAgentKeyFiles(modern)) {
        secretImported_ = true;
        return {};
    }
    GpgJob job;
    job.args = {"--batch", "--import-options", "import-show,keep-ownertrust", "--import"};
    job.input = &modern;
    ImportHandler import;
    job.handlers = {&import};
    auto out = gpg(Rings::SecretOnly).run(job);
    const ImportResult& r = import.result();
    if (!out.ok() || r.secretImported + r.secretUnchanged < r.secretRead) {
        if (auto fault = secretStoreFault()) {
            return util::Failure{"GnuPG could not take the secret keys of " + files_.secring() +
                                 ": " + *fault + ". Nothing was changed."};
        }
    }
    if (!out.ok() && !r.summarised) {
        return util::Failure{"GnuPG could not take the secret keys of " + files_.secring() + "."};
    }
    if (!known) {
        secret_.fingerprintFrom(out.output, gpg(Rings::SecretOnly));
    }
    secretImported_ = true;
    return {};
}

// The agent's key files written straight into the home, as gpg --import
// would have the agent write them, where that gives the same: each key of
// secring.pgp can be written so, its fingerprint is known and its public
// key is in the public keyring (gpg would add no public half then). That
// spares a gpg run, and its wait for the agent, in every command that needs
// the secret keys in a home of its own. False when gpg must take the keys;
// then nothing was written.
bool KeyringFiles::writeAgentKeyFiles(const std::string& modern) {
    const auto ours = secret_.modernFingerprints();
    if (!ours || ours->empty() || inPublicKeyring(*ours).size() != ours->size()) {
        return false;
    }
    std::vector<openpgp::AgentKeyFile> files;
    std::string joined;
    for (size_t at = 0; at < modern.size();) {
        const auto p = openpgp::readPacket(modern, at, joined);
        if (!p) {
            return false;
        }
        if (p->tag == openpgp::tag::kSecretKey || p->tag == openpgp::tag::kSecretSubkey) {
            auto file = openpgp::agentKeyFile(p->body);
            if (!file) {
                return false;
            }
            files.push_back(std::move(*file));
        }
        at = p->next;
    }
    const std::string dir = home_.path() + "/private-keys-v1.d";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!writeHomeFile(dir + "/" + files[i].name, files[i].contents)) {
            for (size_t written = 0; written < i; ++written) {
                ::unlink((dir + "/" + files[written].name).c_str());
            }
            return false;
        }
    }
    return true;
}

util::Result<void> KeyringFiles::secretKeysTouched() {
    secretTouched_ = true;
    auto home = useSecretHome();
    if (home) {
        home_.startAgent();
    }
    return home;
}

std::optional<std::string> KeyringFiles::secretStoreFault() const {
    constexpr unsigned long long kRoomForKeys = 256 * 1024;
    const std::string& home = home_.path();
    struct stat st {};
    if (::lstat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0 ||
        ::access(home.c_str(), W_OK | X_OK) != 0) {
        return "its working directory " + util::visibleText(home) + " is gone or cannot be written";
    }
    std::string keys = home + "/private-keys-v1.d";
    if (pathExists(keys) && (!isDirectory(keys) || ::access(keys.c_str(), W_OK | X_OK) != 0)) {
        return "the directory " + util::visibleText(keys) + " cannot be written";
    }
    struct statvfs fs {};
    if (::statvfs(home.c_str(), &fs) == 0 &&
        (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoomForKeys ||
         fs.f_favail == 0)) {
        return "there is no room left in " + util::visibleText(home);
    }
    const std::string& sockets = home_.socketDir();
    if (pathExists(sockets + "/S.gpg-agent") && !agentAnswers(sockets)) {
        return "GnuPG's agent (" + util::visibleText(sockets) + "/S.gpg-agent) does not answer";
    }
    return std::nullopt;
}

bool KeyringFiles::copyPublicInto(const std::string& from) {
    for (const auto& name : {"pubring.pgp", "trustdb.gpg"}) {
        std::string copy = from + "/" + name;
        if (!pathExists(copy)) {
            continue;
        }
        auto data = readWholeFile(copy);
        if (!data || !writeHomeFile(home_.path() + "/" + name, *data)) {
            return false;
        }
    }
    return writeHomeFile(home_.path() + "/gpg-agent.conf", kHomeAgentConf) &&
           writeHomeFile(homeHalves(home_.path()), "");
}

// A kept home on disk holds no secret key: the command goes on in a fresh
// home of its own with the kept home's public copies, and leaves the kept
// home in step as it was.
util::Result<void> KeyringFiles::useSecretHome() {
    if (!home_.kept() || home_.holdsSecrets()) {
        return {};
    }
    home_.endAgent();
    std::string kept = home_.path();
    // The kept listing of the keyring whose copy the command takes along.
    keptListing_ = cachedListing(kept, static_cast<int64_t>(std::time(nullptr)));
    bool pubInStep = stampOf(homePubring(kept)) == files_.homePubInStep();
    bool trustInStep = stampOf(homeTrustdb(kept)) == files_.homeTrustInStep();
    secretImported_ = false;
    halvesReady_ = false;
    leaveKeptHome();
    util::Result<void> made = home_.makeFresh();
    if (made && !copyPublicInto(kept)) {
        made = util::Failure{"Cannot prepare the working directory " + home_.path() + "."};
    }
    home_.releaseKeptLock();
    if (!made) {
        if (home_.path() == kept) {
            home_.forget();  // nothing of the command's own to remove
        }
        return made;
    }
    // The copies count as in step with the key directory as far as the kept
    // home's did.
    files_.copiesInStep(pubInStep ? stampOf(homePubring(home_.path())) : FileStamp{},
                        trustInStep ? stampOf(homeTrustdb(home_.path())) : FileStamp{});
    return {};
}

namespace {

// Whether the colon listing holds the key (not a subkey) with `fingerprint`:
// its fingerprint line follows the key's own line.
bool listsPrimaryKey(std::string_view listing, const std::string& fingerprint) {
    const std::string line = "\nfpr:::::::::" + fingerprint + ":";
    for (size_t at = listing.find(line); at != std::string_view::npos;
         at = listing.find(line, at + 1)) {
        size_t lead = listing.rfind('\n', at - 1);
        lead = lead == std::string_view::npos ? 0 : lead + 1;
        if (listing.substr(lead, 4) == "pub:") {
            return true;
        }
    }
    return false;
}

// The fingerprints (upper-case hex) of the primary keys of the keyring file
// at `path`, read as gpg would list them, without a run of gpg (which reads
// the whole keyring too, and checks it); nothing when the file cannot be
// read whole.
std::optional<std::vector<std::string>> primaryFingerprints(const std::string& path) {
    auto data = contentsIfReadable(path);
    if (!data) {
        return std::nullopt;
    }
    auto contents = openpgp::readKeyring(*data);
    if (contents.damagedAt || contents.fullAt) {
        return std::nullopt;
    }
    std::vector<std::string> found;
    for (const auto& key : contents.keys) {
        found.push_back(util::upperHex(key.fingerprint));
    }
    return found;
}

}  // namespace

// Which of `fingerprints` the public keyring holds: from the kept listing of
// the keyring when it holds, else from gpg's listing of them.
std::vector<std::string> KeyringFiles::inPublicKeyring(
    const std::vector<std::string>& fingerprints) {
    auto listing = home_.kept()
                       ? cachedListing(home_.path(), static_cast<int64_t>(std::time(nullptr)))
                       : keptListing_;
    std::vector<std::string> held;
    if (listing) {
        for (const auto& f : fingerprints) {
            if (listsPrimaryKey(*listing, f)) {
                held.push_back(f);
            }
        }
        return held;
    }
    if (auto read = primaryFingerprints(homePubring(home_.path()))) {
        for (const auto& f : fingerprints) {
            if (std::find(read->begin(), read->end(), f) != read->end()) {
                held.push_back(f);
            }
        }
        return held;
    }
    GpgJob list;
    list.args = {"--with-fingerprint", "--list-keys", "--"};
    list.args.insert(list.args.end(), fingerprints.begin(), fingerprints.end());
    for (const auto& k : parseColonListing(gpg(Rings::Public).run(list).output)) {
        held.push_back(k.fingerprint);
    }
    return held;
}

// The public halves of our secret keys are needed beside the public keyring
// only for the keys it lacks: a key found in both would be ambiguous to gpg.
util::Result<void> KeyringFiles::keepOnlyMissingHalves() {
    const auto& blocks = secret_.blocks(gpg(Rings::SecretOnly));
    std::vector<std::string> ours;
    for (const auto& b : blocks) {
        if (!b.fingerprint.empty()) {
            ours.push_back(b.fingerprint);
        }
    }
    const std::vector<std::string> inPubring =
        ours.empty() ? std::vector<std::string>{} : inPublicKeyring(ours);
    GpgJob job;
    job.args = {"--export"};
    for (const auto& f : ours) {
        if (std::find(inPubring.begin(), inPubring.end(), f) == inPubring.end()) {
            job.args.push_back(f);
        }
    }
    std::string halves;
    if (job.args.size() > 1) {
        auto out = gpg(Rings::SecretOnly).run(job);
        if (!out.ok()) {
            return util::Failure{"GnuPG could not read the keys of " + files_.secring() + "."};
        }
        halves = std::move(out.output);
    }
    if (!writeHomeFile(homeHalves(home_.path()), halves)) {
        return util::Failure{"Cannot prepare the working directory " + home_.path() + "."};
    }
    return {};
}

std::vector<ListedKey> KeyringFiles::listSecret() {
    // Without them the listing shows what GnuPG holds already.
    (void)syncSecret();
    GpgJob job;
    job.args = {"--with-fingerprint", "--list-secret-keys"};
    auto keys = parseColonListing(gpg(Rings::WithSecret).run(job).output);
    // Validity and switched-off state come from the public listing.
    GpgJob p;
    p.args = {"--with-fingerprint", "--list-keys"};
    takePublicValidity(keys, parseColonListing(gpg(Rings::WithSecret).run(p).output));
    return keys;
}

util::Result<void> KeyringFiles::exportSecret(const std::string& fingerprint,
                                              const SecretString& passphrase) {
    GpgJob job;
    job.args = {"--export-secret-keys", fingerprint};
    job.answer = [&](const StatusLine& q, const RunStatus&) -> std::optional<SecretString> {
        if (q.status == Status::GetHidden && q.arg(0) == "passphrase.enter") {
            return passphrase;
        }
        return std::nullopt;
    };
    auto out = gpg(Rings::WithSecret).run(job);
    if (!out.ok() || out.output.empty()) {
        return util::Failure{"GnuPG could not export the secret key for secring.pgp."};
    }
    putSecretBlock(fingerprint, out.output);
    return {};
}

}  // namespace pgp
