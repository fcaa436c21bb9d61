#include "pgp/keydir/session.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "openpgp/packets.h"
#include "os/home_dir.h"
#include "pgp/base/files.h"
#include "pgp/base/interrupt.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/text.h"
#include "pgp/keydir/agent.h"
#include "pgp/keydir/keyring_set.h"
#include "pgp/keydir/runtime_dir.h"
#include "pgp/keydir/version3_blocks.h"
#include "pgp/keydir/working_home.h"
#include "util/strip_trailing_separator.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

// The agent's longest socket name inside the home, which must fit a socket
// address (108 bytes on Linux), and the longest name of a per-command home.
constexpr size_t kLongestSocket = sizeof "/S.gpg-agent.browser";
constexpr size_t kLongestHomeName = sizeof "/pgp-4194304-XXXXXX";
constexpr size_t kSocketPathMax = 108;

bool shortEnoughForSockets(const std::string& dir) {
    return dir.size() + kLongestHomeName + kLongestSocket <= kSocketPathMax;
}

// Where per-command homes go: the runtime directory when it is private and
// in memory, else TMPDIR when it is set, absolute and short enough for the
// agent's sockets, else /tmp.
std::string temporaryHomesDir() {
    auto runtime = memoryRuntimeDir();
    if (runtime && shortEnoughForSockets(*runtime)) {
        return *runtime;
    }
    std::string dir = temporaryDir();
    return shortEnoughForSockets(dir) ? dir : "/tmp";
}

// A per-command home's name carries the process id, so that a later command
// can tell the homes of commands that were killed.
std::string homePattern() {
    return temporaryHomesDir() + "/pgp-" + std::to_string(::getpid()) + "-XXXXXX";
}

constexpr const char* kAgentConf =
    "default-cache-ttl 0\nmax-cache-ttl 0\nallow-loopback-pinentry\n";
constexpr const char* kTrustDbName = "trustdb.gpg";

std::string homePub(const std::string& home) {
    return home + "/pubring.pgp";
}
std::string homeSecPub(const std::string& home) {
    return home + "/secpub.pgp";
}
std::string homeTrust(const std::string& home) {
    return home + "/trustdb.gpg";
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// A file of the private home: mode 0600, and not flushed to disk, for the
// home is thrown away at the end of the command.
bool writePlain(const std::string& path, std::string_view data) {
    std::string error;
    return writeFileAtomically(path, data, Secrecy::Secret, error, false);
}

}  // namespace

std::string defaultKeyDir() {
    const char* path = std::getenv("PGPPATH");
    if (path != nullptr && *path != '\0') {
        return path;
    }
    // The home directory as the shell takes it: an absolute HOME, else the
    // password database's; the root directory when neither tells.
    const std::string dir = util::withoutTrailingSeparators(os::homeDirectory());
    return (dir == "/" ? "" : dir) + "/.pgp";
}

namespace {

// Removes the private home. An agent that is still going down may write into
// it after a first sweep (under load it can take a while), so the sweep is
// repeated until the home is gone, for a few seconds at the most.
void removeHome(const std::string& home) {
    for (int i = 0; i < 300; ++i) {
        ::nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        if (!pathExists(home)) {
            return;
        }
        ::usleep(10000);
    }
}

// The process id in a per-command home's name ("pgp-PID-XXXXXX"), 0 for
// any other name.
pid_t homeOwnerPid(const std::string& name) {
    if (name.rfind("pgp-", 0) != 0) {
        return 0;
    }
    size_t dash = name.find('-', 4);
    if (dash == std::string::npos || dash == 4 || name.size() != dash + 7) {
        return 0;
    }
    pid_t pid = 0;
    for (size_t i = 4; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 4194304) {
            return 0;
        }
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// The homes in `dir` that killed commands of ours left behind: ours
// (owner), named for a process that no longer runs.
std::vector<std::string> deadHomesIn(const std::string& dir) {
    std::vector<std::string> dead;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return dead;
    }
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        pid_t pid = homeOwnerPid(name);
        struct stat st {};
        std::string path = dir + "/" + name;
        if (pid <= 0 || pid == ::getpid() || ::lstat(path.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            dead.push_back(path);
        }
    }
    ::closedir(d);
    return dead;
}

// Removes what killed commands of ours left behind, ending their agents
// first (wherever their sockets are) and removing the socket directories
// GnuPG made for them: their own homes, in every place where a command may
// have made one, and the kept homes that no command will use again.
void sweepDeadHomes() {
    std::vector<std::string> places;
    if (auto runtime = memoryRuntimeDir()) {
        places.push_back(*runtime);
    }
    for (const auto& dir : {temporaryDir(), std::string("/tmp")}) {
        if (std::find(places.begin(), places.end(), dir) == places.end()) {
            places.push_back(dir);
        }
    }
    for (const auto& place : places) {
        for (const auto& home : deadHomesIn(place)) {
            releaseAgentOf(home);
            removeHome(home);
        }
    }
    sweepKeptHomes();
}

}  // namespace

Session::~Session() {
    if (!home_.empty()) {
        stopAgent();
        if (kept_) {
            leaveKeptHome();
        } else {
            releaseAgent(home_, socketDir_);
            removeHome(home_);
        }
    }
    if (homeLockFd_ >= 0) {
        ::close(homeLockFd_);
    }
    terminal_.setAnswerWait(nullptr);
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

void Session::takeStamps() {
    pubNow_ = stampOf(pubring_);
    secNow_ = stampOf(secring_);
    trustNow_ = stampOf(trustdb_);
}

void Session::waitForAnswer(bool waiting) {
    if (waiting) {
        ::flock(lockFd_, LOCK_UN);
        return;
    }
    std::string error;
    if (!lockKeyDir(error)) {
        lostLock_ = error;
        stale_ = true;
    } else if (stampOf(pubring_) != pubNow_ || stampOf(secring_) != secNow_ ||
               stampOf(trustdb_) != trustNow_) {
        stale_ = true;
    }
}

// A kept home is marked in step with the key directory only when every
// change GnuPG made in it reached the key directory too. A command that was
// refused or failed to write its change leaves it unmarked, so that the next
// one builds it afresh: nothing of such a command can reach the key
// directory later.
void Session::leaveKeptHome() {
    ::unlink((home_ + "/keyparams").c_str());
    if (stale_ || failed_) {
        takeState(home_);
        return;
    }
    // gpg rewrites its files as it works, often with the same bytes.
    auto inStep = [](const std::string& copy, const std::string& original, const FileStamp& was) {
        if (stampOf(copy) == was) {
            return true;
        }
        std::string ignored;
        return readWholeFile(copy, ignored) == readWholeFile(original, ignored);
    };
    // Without a trust database in the key directory the home's is GnuPG's
    // own, made again by the next command: no reason to build the home anew.
    if (interrupted() || !inStep(homePub(home_), pubring_, homePub_) ||
        (trustExisted_ && !inStep(homeTrust(home_), trustdb_, homeTrust_))) {
        return;
    }
    HomeState state;
    state.keyDir = keyDir_;
    state.pubring = stampOf(pubring_);
    state.secring = stampOf(secring_);
    state.trustdb = stampOf(trustdb_);
    bool secretSame = !secretChanged_ && !secretTouched_ && state.secring == secAtOpen_;
    state.secretImported = secretImported_ && secretSame;
    state.halvesReady = halvesReady_ && secretSame && state.pubring == pubAtOpen_;
    if (secret_ && !secretChanged_) {
        for (const auto& b : *secret_) {
            state.fingerprints.push_back(b.fingerprint.empty() ? "-" : b.fingerprint);
        }
    }
    putState(home_, state);
}

void Session::stopAgent() {
    endAgent(home_, socketDir_);
}

bool Session::readKeyring(const std::string& path, std::string& data, int& v3, std::string& error) {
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

bool Session::open(const std::string& keyDir, const std::string& pubring, std::string& error,
                   bool create) {
    keyDir_ = keyDir;
    if (create && !pathExists(keyDir) && ::mkdir(keyDir.c_str(), 0700) != 0) {
        error = "Cannot make the key directory " + util::visibleText(keyDir) + ": " +
                std::strerror(errno) + ".";
        return false;
    }
    pubring_ = pubring;
    secring_ = keyDir + "/secring.pgp";
    trustdb_ = keyDir + "/" + kTrustDbName;
    lockFd_ = ::open(keyDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd_ < 0 && errno == ENOENT) {
        error = "There is no key directory " + util::visibleText(keyDir) +
                " yet: make a key with pgp -kg, or add one with pgp -ka.";
        return false;
    }
    if (lockFd_ < 0) {
        error = "Cannot use the key directory " + util::visibleText(keyDir) + ": " +
                std::strerror(errno) + ".";
        return false;
    }
    if (!lockKeyDir(error)) {
        return false;
    }
    std::vector<std::string> notes;
    bool settled = settleReplacement(keyDir_, {pubring_, secring_, trustdb_}, error, notes);
    for (const auto& n : notes) {
        terminal_.say(n);
    }
    if (!settled) {
        return false;
    }
    pubExisted_ = pathExists(pubring_);
    secExisted_ = pathExists(secring_);
    trustExisted_ = pathExists(trustdb_);
    pubAtOpen_ = stampOf(pubring_);
    secAtOpen_ = stampOf(secring_);
    takeStamps();
    terminal_.setAnswerWait([this](bool waiting) { waitForAnswer(waiting); });
    if (!readKeyring(pubring_, pubOriginal_, v3Public_, error) ||
        !readKeyring(secring_, secOriginal_, v3Secret_, error)) {
        return false;
    }
    if (trustExisted_) {
        auto got = readWholeFile(trustdb_, error);
        if (!got) {
            error = "Cannot read the trust database " + error + ".";
            return false;
        }
        trustOriginal_ = std::move(*got);
    }
    if (!prepareHome(error)) {
        return false;
    }
    trustOwnKeys();
    return true;
}

namespace {

constexpr int kWaitsPerSecond = 20;  // of 50 ms

// How long a command waits for another to let the key directory go, in
// waits: a minute, or TAMBRILO_PGP_LOCK_WAIT seconds where that is set (the
// tests' way to see the end of the wait without waiting a minute).
int lockWaits() {
    constexpr long kDefaultSeconds = 60;
    const char* text = std::getenv("TAMBRILO_PGP_LOCK_WAIT");
    char* end = nullptr;
    long seconds = text != nullptr ? std::strtol(text, &end, 10) : kDefaultSeconds;
    if (text != nullptr && (*text == '\0' || *end != '\0' || seconds < 1 || seconds > 3600)) {
        seconds = kDefaultSeconds;
    }
    return static_cast<int>(seconds) * kWaitsPerSecond;
}

}  // namespace

// The key directory's lock; another command holding it for more than a
// moment is named, so that a wait is never silent, and one that holds it for
// a minute (a question or pass phrase left unanswered) is given up on.
bool Session::lockKeyDir(std::string& error) {
    constexpr int kQuietWaits = kWaitsPerSecond;
    const int patience = lockWaits();
    for (int i = 0; ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0; ++i) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = "Cannot lock the key directory " + util::visibleText(keyDir_) + ".";
            return false;
        }
        if (interrupted()) {
            error = "Interrupted; no file was changed.";
            return false;
        }
        if (i == kQuietWaits) {
            terminal_.say("Waiting for another pgp command in " + util::visibleText(keyDir_) +
                          "...");
        }
        if (i == patience) {
            error = "Another pgp command has kept the key directory " + util::visibleText(keyDir_) +
                    " locked for " + std::to_string(patience / kWaitsPerSecond) +
                    " seconds (waiting for an answer or a pass phrase?); this one gave up and"
                    " changed nothing. Give it again once the other has ended.";
            return false;
        }
        ::usleep(50000);
    }
    return true;
}

// A fresh home of this command's own, removed at its end.
bool Session::makeTemporaryHome(std::string& error) {
    std::string pattern = homePattern();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        error =
            "Cannot make a working directory in " + dirName(pattern) + ": " + std::strerror(errno);
        return false;
    }
    home_ = name.data();
    socketDir_ = recordSocketDir(home_);
    return true;
}

// The home brought in step with the key directory: only the copies of files
// that changed since the last command are written again, and the secret keys
// are imported again only when secring.pgp changed.
bool Session::prepareHome(std::string& error) {
    sweepDeadHomes();
    std::string note;
    std::optional<HomeState> prior;
    // The kept home comes locked for this command, which holds it to its end,
    // also while it lets the key directory's lock go to wait for an answer:
    // no other command sweeps or rebuilds it meanwhile; one that finds it
    // held works in a fresh home of its own.
    if (auto kept = keptHomeFor(keyDir_, note)) {
        home_ = kept->path;
        kept_ = true;
        keptHoldsSecrets_ = kept->holdsSecrets;
        homeLockFd_ = kept->lockFd;
        socketDir_ = socketDirOf(home_);
        // An agent still serving the home (one that could not be ended) would
        // answer with what it read before.
        endAgent(home_, socketDir_);
        prior = takeState(home_);
        if (prior && prior->keyDir != keyDir_) {
            prior.reset();
        }
        if (!prior) {
            emptyDirectory(home_);
            keepSocketDir(home_, socketDir_);
        } else if (!keptHoldsSecrets_) {
            prior->secretImported = false;  // a home on disk keeps none
        }
    } else {
        if (!note.empty()) {
            terminal_.say(note);
        }
        if (!makeTemporaryHome(error)) {
            return false;
        }
    }
    bool pubSame = prior && prior->pubring == pubAtOpen_ && pathExists(homePub(home_));
    bool trustSame = prior && prior->trustdb == stampOf(trustdb_) &&
                     pathExists(homeTrust(home_)) == trustExisted_;
    bool secSame = prior && prior->secring == secAtOpen_;
    bool ok = (pathExists(home_ + "/gpg-agent.conf") ||
               writePlain(home_ + "/gpg-agent.conf", kAgentConf)) &&
              (pubSame || writePlain(homePub(home_), pubOriginal_));
    if (!trustSame) {
        ::unlink(homeTrust(home_).c_str());
        ok = ok && (!trustExisted_ || writePlain(homeTrust(home_), trustOriginal_));
    }
    if (secOriginal_.empty()) {
        // No secret keys: nothing to import, and no halves beside the keyring.
        FileStamp halves = stampOf(homeSecPub(home_));
        secretImported_ = true;
        halvesReady_ = halves.exists && halves.size == 0;
        removeEntry(home_, "private-keys-v1.d");
    } else if (secSame && prior->secretImported) {
        secretImported_ = true;
        halvesReady_ = prior->halvesReady && pubSame && pathExists(homeSecPub(home_));
        takeFingerprints(prior->fingerprints);
    } else {
        removeEntry(home_, "private-keys-v1.d");
        if (secSame) {
            takeFingerprints(prior->fingerprints);
        }
    }
    if (!halvesReady_) {
        ok = ok && writePlain(homeSecPub(home_), "");
    }
    if (!ok) {
        error = "Cannot prepare the working directory " + home_ + ".";
        return false;
    }
    homePub_ = stampOf(homePub(home_));
    homeTrust_ = stampOf(homeTrust(home_));
    return true;
}

// The fingerprints of secring.pgp's blocks as the last command left them,
// when they still fit the blocks.
void Session::takeFingerprints(const std::vector<std::string>& fingerprints) {
    splitSecret();
    if (fingerprints.size() != secret_->size()) {
        secret_.reset();
        return;
    }
    for (size_t i = 0; i < fingerprints.size(); ++i) {
        if (((*secret_)[i].version >= 4) != (fingerprints[i] != "-")) {
            secret_.reset();
            return;
        }
        (*secret_)[i].fingerprint = fingerprints[i] == "-" ? "" : fingerprints[i];
    }
}

Gpg Session::gpg(Rings rings) const {
    std::vector<std::string> args{"--homedir",
                                  home_,
                                  "--no-tty",
                                  "--no-greeting",
                                  "--with-colons",
                                  "--fixed-list-mode",
                                  "--pinentry-mode",
                                  "loopback",
                                  "--no-symkey-cache",
                                  "--no-default-keyring",
                                  "--trustdb-name",
                                  homeTrust(home_),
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
    std::string pub = "gnupg-ring:" + homePub(home_), halves = "gnupg-ring:" + homeSecPub(home_);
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
    return Gpg(home_, args);
}

bool Session::importOwnerTrust(Rings rings, const std::string& lines) const {
    GpgJob job;
    job.args = {"--import-ownertrust"};
    job.input = &lines;
    return gpg(rings).run(job).ok();
}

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

}  // namespace

// GnuPG trusts its own keys ultimately. Ours are those of secring.pgp,
// however it came there (copied over from GnuPG, say, without a trust
// database): each is given to gpg as a trusted key unless the trust database
// holds a trust set for it. What that gives is kept in the kept home while
// secring.pgp and the trust database stay as they are.
void Session::trustOwnKeys() {
    trustedKeys_.clear();
    if (secOriginal_.empty()) {
        return;
    }
    std::string key = "own-keys " + stampWords(secAtOpen_) + " " + stampWords(stampOf(trustdb_));
    std::string ignored, cacheFile = home_ + kOwnKeysName;
    auto cached = kept_ ? readWholeFile(cacheFile, ignored) : std::nullopt;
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
    if (trustExisted_) {
        GpgJob job;
        job.args = {"--export-ownertrust"};
        set = ownerTrustSet(gpg(Rings::Public).run(job).output);
    }
    std::string ids;
    for (const auto& b : secretBlocks()) {
        if (b.fingerprint.size() >= 16 &&
            std::find(set.begin(), set.end(), b.fingerprint) == set.end()) {
            trustedKeys_.push_back(b.fingerprint.substr(b.fingerprint.size() - 16));
            ids += (ids.empty() ? "" : " ") + trustedKeys_.back();
        }
    }
    if (kept_) {
        if (lines.size() < 2 || lines[1] != ids) {
            dropListing(home_);  // its validities were without them
        }
        writePlain(cacheFile, key + "\n" + ids + "\n");
    }
}

std::string Session::fingerprintOf(const std::string& block) {
    GpgJob job;
    job.args = {"--import-options", "show-only", "--import"};
    job.input = &block;
    auto out = gpg(Rings::SecretOnly).run(job);
    auto keys = parseColonListing(out.output);
    return keys.empty() ? "" : keys.front().fingerprint;
}

namespace {

// The version-4 blocks, one after the other, as GnuPG takes them.
std::string modernBlocks(const std::vector<SecretBlock>& blocks) {
    std::string modern;
    for (const auto& b : blocks) {
        if (b.version >= 4) {
            modern += b.bytes;
        }
    }
    return modern;
}

// Gives each version-4 block the fingerprint of the key at its place in a
// colon listing of them all; false when the listing has not one key for each.
bool assignFingerprints(std::vector<SecretBlock>& blocks, std::string_view listing) {
    auto keys = parseColonListing(listing);
    size_t modern = 0;
    for (const auto& b : blocks) {
        modern += b.version >= 4;
    }
    if (keys.size() != modern) {
        return false;
    }
    size_t next = 0;
    for (auto& b : blocks) {
        if (b.version >= 4) {
            b.fingerprint = keys[next++].fingerprint;
        }
    }
    return true;
}

}  // namespace

void Session::splitSecret() {
    secret_.emplace();
    auto blocks = openpgp::splitKeyBlocks(secOriginal_);
    for (const auto& b : blocks ? *blocks : std::vector<openpgp::KeyBlock>{}) {
        secret_->push_back({secOriginal_.substr(b.offset, b.length), "", b.version});
    }
}

// One block at a time, when GnuPG did not list them all in order.
void Session::fingerprintEach() {
    for (auto& b : *secret_) {
        if (b.version >= 4) {
            b.fingerprint = fingerprintOf(b.bytes);
        }
    }
}

std::vector<SecretBlock>& Session::secretBlocks() {
    if (!secret_) {
        splitSecret();
        std::string modern = modernBlocks(*secret_);
        GpgJob job;
        job.args = {"--import-options", "show-only", "--import"};
        job.input = &modern;
        if (!modern.empty() &&
            !assignFingerprints(*secret_, gpg(Rings::SecretOnly).run(job).output)) {
            fingerprintEach();
        }
    }
    return *secret_;
}

bool Session::hasSecret(const std::string& fingerprint) {
    for (const auto& b : secretBlocks()) {
        if (!fingerprint.empty() && b.fingerprint == fingerprint) {
            return true;
        }
    }
    return false;
}

void Session::putSecretBlock(const std::string& fingerprint, std::string bytes) {
    secretChanged_ = true;
    for (auto& b : secretBlocks()) {
        if (b.fingerprint == fingerprint) {
            b.bytes = std::move(bytes);
            return;
        }
    }
    secretBlocks().push_back({std::move(bytes), fingerprint, 4});
}

void Session::removeSecretBlock(const std::string& fingerprint) {
    auto& blocks = secretBlocks();
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it->fingerprint == fingerprint) {
            blocks.erase(it);
            secretChanged_ = true;
            return;
        }
    }
}

bool Session::syncSecret(std::string& error) {
    if (synced_) {
        return true;
    }
    if (!useSecretHome(error)) {
        return false;
    }
    synced_ = true;
    if (!secretImported_ && !importSecret(error)) {
        return false;
    }
    if (halvesReady_) {
        return true;
    }
    if (!keepOnlyMissingHalves(error)) {
        return false;
    }
    halvesReady_ = true;
    return true;
}

// Takes secring.pgp's keys into the home. A key GnuPG cannot use is left
// out; keys that cannot be stored because of the agent, the home or the disk
// fail the command.
bool Session::importSecret(std::string& error) {
    // The import lists the keys as it takes them: their fingerprints, when
    // not read yet, come from there rather than from a run of their own.
    bool known = secret_.has_value();
    if (!known) {
        splitSecret();
    }
    std::string modern = modernBlocks(*secret_);
    if (modern.empty()) {
        secretImported_ = true;
        return true;
    }
    GpgJob job;
    job.args = {"--batch", "--import-options", "import-show", "--import"};
    job.input = &modern;
    ImportHandler import;
    job.handlers = {&import};
    auto out = gpg(Rings::SecretOnly).run(job);
    const ImportResult& r = import.result();
    if (!out.ok() || r.secretImported + r.secretUnchanged < r.secretRead) {
        if (auto fault = secretStoreFault()) {
            error = "GnuPG could not take the secret keys of " + secring_ + ": " + *fault +
                    ". Nothing was changed.";
            return false;
        }
    }
    if (!out.ok() && !r.summarised) {
        error = "GnuPG could not take the secret keys of " + secring_ + ".";
        return false;
    }
    if (!known && !assignFingerprints(*secret_, out.output)) {
        fingerprintEach();
    }
    secretImported_ = true;
    return true;
}

bool Session::secretKeysTouched(std::string& error) {
    secretTouched_ = true;
    return useSecretHome(error);
}

std::optional<std::string> Session::secretStoreFault() const {
    constexpr unsigned long long kRoomForKeys = 256 * 1024;
    struct stat st {};
    if (::lstat(home_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 077) != 0 ||
        ::access(home_.c_str(), W_OK | X_OK) != 0) {
        return "its working directory " + util::visibleText(home_) +
               " is gone or cannot be written";
    }
    std::string keys = home_ + "/private-keys-v1.d";
    if (pathExists(keys) && (!isDirectory(keys) || ::access(keys.c_str(), W_OK | X_OK) != 0)) {
        return "the directory " + util::visibleText(keys) + " cannot be written";
    }
    struct statvfs fs {};
    if (::statvfs(home_.c_str(), &fs) == 0 &&
        (static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kRoomForKeys ||
         fs.f_favail == 0)) {
        return "there is no room left in " + util::visibleText(home_);
    }
    if (pathExists(socketDir_ + "/S.gpg-agent") && !agentAnswers(socketDir_)) {
        return "GnuPG's agent (" + util::visibleText(socketDir_) + "/S.gpg-agent) does not answer";
    }
    return std::nullopt;
}

bool Session::copyPublicInto(const std::string& from) {
    std::string ignored;
    for (const auto& name : {"pubring.pgp", kTrustDbName}) {
        std::string copy = from + "/" + name;
        if (!pathExists(copy)) {
            continue;
        }
        auto data = readWholeFile(copy, ignored);
        if (!data || !writePlain(home_ + "/" + name, *data)) {
            return false;
        }
    }
    return writePlain(home_ + "/gpg-agent.conf", kAgentConf) && writePlain(homeSecPub(home_), "");
}

// A kept home on disk holds no secret key: the command goes on in a fresh
// home of its own with the kept home's public copies, and leaves the kept
// home in step as it was.
bool Session::useSecretHome(std::string& error) {
    if (!kept_ || keptHoldsSecrets_) {
        return true;
    }
    stopAgent();
    std::string kept = home_;
    bool pubInStep = stampOf(homePub(kept)) == homePub_;
    bool trustInStep = stampOf(homeTrust(kept)) == homeTrust_;
    secretImported_ = false;
    halvesReady_ = false;
    leaveKeptHome();
    kept_ = false;
    bool made = makeTemporaryHome(error);
    if (made && !copyPublicInto(kept)) {
        error = "Cannot prepare the working directory " + home_ + ".";
        made = false;
    }
    ::close(homeLockFd_);
    homeLockFd_ = -1;
    if (!made) {
        if (home_ == kept) {
            home_.clear();  // nothing of the command's own to remove
        }
        return false;
    }
    // The copies count as in step with the key directory as far as the kept
    // home's did.
    homePub_ = pubInStep ? stampOf(homePub(home_)) : FileStamp{};
    homeTrust_ = trustInStep ? stampOf(homeTrust(home_)) : FileStamp{};
    return true;
}

// The public halves of our secret keys are needed beside the public keyring
// only for the keys it lacks: a key found in both would be ambiguous to gpg.
bool Session::keepOnlyMissingHalves(std::string& error) {
    std::vector<std::string> inPubring;
    GpgJob list;
    list.args = {"--with-fingerprint", "--list-keys", "--"};
    for (const auto& b : secretBlocks()) {
        if (!b.fingerprint.empty()) {
            list.args.push_back(b.fingerprint);
        }
    }
    if (list.args.size() == 3) {
        return writePlain(homeSecPub(home_), "");
    }
    for (const auto& k : parseColonListing(gpg(Rings::Public).run(list).output)) {
        inPubring.push_back(k.fingerprint);
    }
    GpgJob job;
    job.args = {"--export"};
    for (const auto& b : secretBlocks()) {
        if (!b.fingerprint.empty() &&
            std::find(inPubring.begin(), inPubring.end(), b.fingerprint) == inPubring.end()) {
            job.args.push_back(b.fingerprint);
        }
    }
    std::string halves;
    if (job.args.size() > 1) {
        auto out = gpg(Rings::SecretOnly).run(job);
        if (!out.ok()) {
            error = "GnuPG could not read the keys of " + secring_ + ".";
            return false;
        }
        halves = std::move(out.output);
    }
    if (!writePlain(homeSecPub(home_), halves)) {
        error = "Cannot prepare the working directory " + home_ + ".";
        return false;
    }
    return true;
}

std::vector<ListedKey> Session::listPublic(bool certifications) {
    // The kept home keeps the last listing of its keys, which holds while
    // neither the keyring nor the trust database changed and nothing in it
    // expired since.
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (kept_ && !certifications) {
        if (auto cached = cachedListing(home_, now)) {
            return parseColonListing(*cached);
        }
    }
    GpgJob job;
    job.args = {"--with-fingerprint", certifications ? "--list-sigs" : "--list-keys"};
    auto out = gpg(Rings::Public).run(job);
    if (kept_ && !certifications && out.ok()) {
        cacheListing(home_, out.output, now);
    }
    return parseColonListing(out.output);
}

std::vector<ListedKey> Session::listSecret() {
    std::string error;
    syncSecret(error);
    GpgJob job;
    job.args = {"--with-fingerprint", "--list-secret-keys"};
    auto keys = parseColonListing(gpg(Rings::WithSecret).run(job).output);
    // Validity and switched-off state come from the public listing.
    auto pub = [&] {
        GpgJob p;
        p.args = {"--with-fingerprint", "--list-keys"};
        return parseColonListing(gpg(Rings::WithSecret).run(p).output);
    }();
    for (auto& k : keys) {
        for (const auto& p : pub) {
            if (p.fingerprint == k.fingerprint) {
                k.validity = p.validity;
                k.capabilities = p.capabilities;
            }
        }
    }
    return keys;
}

bool Session::exportSecret(const std::string& fingerprint, const SecretString& passphrase,
                           std::string& error) {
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
        error = "GnuPG could not export the secret key for secring.pgp.";
        return false;
    }
    putSecretBlock(fingerprint, out.output);
    return true;
}

bool Session::checkWritable(const std::string& path, std::string& error) const {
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

bool Session::isOwnFile(const std::string& path) const {
    for (const auto& own : {pubring_, secring_, trustdb_, journalPath(keyDir_),
                            stagedPath(pubring_), stagedPath(secring_), stagedPath(trustdb_)}) {
        if (sameFile(path, own) ||
            (baseName(path) == baseName(own) && sameFile(dirName(path), dirName(own)))) {
            return true;
        }
    }
    return false;
}

bool Session::commit(std::string& error) {
    if (!commitChanges(error)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool Session::commitChanges(std::string& error) {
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
    if (!gpg(Rings::Public).run(recompute).ok()) {
        error = "GnuPG could not bring the trust database up to date; no file was changed.";
        return false;
    }
    std::string ignored;
    auto pub = readWholeFile(homePub(home_), ignored).value_or(pubOriginal_);
    auto trust = readWholeFile(homeTrust(home_), ignored).value_or(trustOriginal_);
    bool pubChanged = pub != pubOriginal_ && !(pub.empty() && !pubExisted_);
    bool trustChanged = trust != trustOriginal_ && !trust.empty();
    std::string sec;
    if (secretChanged_) {
        for (const auto& b : secretBlocks()) {
            sec += b.bytes;
        }
    }
    if ((pubChanged && !checkWritable(pubring_, error)) ||
        (secretChanged_ && !checkWritable(secring_, error)) ||
        (trustChanged && !checkWritable(trustdb_, error))) {
        return false;
    }
    std::string kept = pubChanged ? keepVersion3(pubOriginal_, pub) : "";
    std::vector<NewFile> files;
    if (pubChanged) {
        files.push_back({pubring_, kept, Secrecy::Plain});
    }
    if (secretChanged_) {
        files.push_back({secring_, std::move(sec), Secrecy::Secret});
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
        homePub_ = stampOf(homePub(home_));
    }
    secretChanged_ = false;
    if (trustChanged) {
        trustOriginal_ = std::move(trust);
        trustExisted_ = true;
        homeTrust_ = stampOf(homeTrust(home_));
    }
    return true;
}

void Session::keepLearned() {
    if (stale_) {
        return;  // what this command read is no longer what the directory holds
    }
    std::string ignored;
    // Copies that gpg did not touch since they last matched need no reading.
    std::optional<std::string> pub, trust;
    if (stampOf(homePub(home_)) != homePub_) {
        pub = readWholeFile(homePub(home_), ignored);
    }
    if (stampOf(homeTrust(home_)) != homeTrust_) {
        trust = readWholeFile(homeTrust(home_), ignored);
    }
    if (interrupted()) {
        return;
    }
    if (pub && *pub != pubOriginal_ && !(pub->empty() && !pubExisted_) &&
        checkWritable(pubring_, ignored)) {
        std::string kept = keepVersion3(pubOriginal_, *pub);
        if (writeFileAtomically(pubring_, kept, Secrecy::Plain, ignored)) {
            pubOriginal_ = std::move(kept);
            homePub_ = stampOf(homePub(home_));
        }
    }
    // A trust database is kept only where there is one: a listing in an empty
    // directory leaves nothing behind.
    if (trust && trustExisted_ && !trust->empty() && *trust != trustOriginal_ &&
        checkWritable(trustdb_, ignored) &&
        writeFileAtomically(trustdb_, *trust, Secrecy::Secret, ignored)) {
        trustOriginal_ = std::move(*trust);
        homeTrust_ = stampOf(homeTrust(home_));
    }
}

}  // namespace pgp
