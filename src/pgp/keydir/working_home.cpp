#include "pgp/keydir/working_home.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "os/directory_stream.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/text.h"
#include "pgp/keydir/agent.h"
#include "pgp/keydir/runtime_dir.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr const char* kStateName = "/tambrilo-state";
constexpr const char* kListingName = "/tambrilo-listing";
constexpr int64_t kDay = 24 * 60 * 60;
constexpr const char* kStateVersion = "tambrilo-home 2";
// The agent's longest socket name inside a home, which must fit a socket
// address (108 bytes on Linux), and the home's own name in the root.
constexpr size_t kLongestSocket = sizeof "/S.gpg-agent.browser";
constexpr size_t kHomeNameLength = 17;
constexpr size_t kSocketPathMax = 108;

// A directory of our own that no one else can enter: not a link, owned by
// us, mode 0700.
bool isPrivateDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

// The directory is there and private, made when missing. One of our own
// that was left at another mode (a chmod by hand, a umask) is set back to
// 0700 rather than refused on every command: each home in it is checked on
// its own before it is used.
bool ensurePrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    const os::UniqueFd fd = os::openFile(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    struct stat st {};
    if (fd && ::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != 0700) {
        ::fchmod(fd.get(), 0700);
    }
    return isPrivateDirectory(path);
}

bool shortEnough(const std::string& root) {
    return root.size() + kHomeNameLength + kLongestSocket <= kSocketPathMax;
}

struct HomesRoot {
    std::string path;
    bool inMemory = false;
};

// The runtime directory's place for kept homes, when it may hold copies of
// secret keys and is short enough for the agent's sockets.
std::optional<std::string> memoryRoot() {
    auto runtime = memoryRuntimeDir();
    if (!runtime) {
        return std::nullopt;
    }
    std::string root = *runtime + "/tambrilo-pgp";
    return shortEnough(root) ? std::optional(root) : std::nullopt;
}

// A directory named for the user in TMPDIR (when short enough for the
// agent's sockets), else in /tmp: for homes that hold public keys only.
std::string diskRoot(const std::string& dir) {
    std::string root = dir + "/tambrilo-pgp-" + std::to_string(::geteuid());
    return shortEnough(root) ? root : "/tmp/tambrilo-pgp-" + std::to_string(::geteuid());
}

// Where the kept homes live: the runtime directory, else on disk.
HomesRoot homesRoot() {
    if (auto root = memoryRoot()) {
        return {*root, true};
    }
    return {diskRoot(temporaryDir()), false};
}

// A key directory's home name: its device and inode, hashed (FNV-1a).
std::string homeName(const struct stat& st) {
    uint64_t hash = 1469598103934665603ull;
    for (uint64_t v : {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) {
        for (int i = 0; i < 8; ++i) {
            hash ^= (v >> (8 * i)) & 0xff;
            hash *= 1099511628211ull;
        }
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

int removeOne(const char* path, const struct stat*, int, struct FTW* ftw) {
    if (ftw->level > 0) {
        ::remove(path);
    }
    return 0;
}

std::string stampText(const FileStamp& s) {
    if (!s.exists) {
        return "none";
    }
    return std::to_string(s.size) + " " + std::to_string(s.inode) + " " +
           std::to_string(s.modifiedNs) + " " + std::to_string(s.changedNs);
}

bool parseStamp(std::istringstream& in, FileStamp& s) {
    std::string first;
    if (!(in >> first)) {
        return false;
    }
    if (first == "none") {
        return true;
    }
    s.exists = true;
    char* end = nullptr;
    s.size = std::strtoull(first.c_str(), &end, 10);
    return *end == '\0' && static_cast<bool>(in >> s.inode >> s.modifiedNs >> s.changedNs);
}

}  // namespace

FileStamp stampOf(const std::string& path) {
    struct stat st {};
    FileStamp s;
    if (::stat(path.c_str(), &st) != 0) {
        return s;
    }
    s.exists = true;
    s.size = static_cast<uint64_t>(st.st_size);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

std::string formatState(const HomeState& state) {
    std::string out = std::string(kStateVersion) + "\n";
    out += "dir " + state.keyDir + "\n";
    out += "pubring " + stampText(state.pubring) + "\n";
    out += "secring " + stampText(state.secring) + "\n";
    out += "trustdb " + stampText(state.trustdb) + "\n";
    out += std::string("secret ") + (state.secretImported ? "1" : "0") + " " +
           (state.halvesReady ? "1" : "0") + "\n";
    out += "keys";
    for (const auto& f : state.fingerprints) {
        out += " " + f;
    }
    return out + "\ngnupg-trust " + stampText(state.gnupgTrust) + "\n";
}

std::optional<HomeState> parseState(const std::string& text) {
    auto lines = splitFields(text, '\n');
    if (lines.size() < 7 || lines[0] != kStateVersion || !startsWith(lines[1], "dir ")) {
        return std::nullopt;
    }
    HomeState state;
    state.keyDir = lines[1].substr(4);
    FileStamp* stamps[] = {&state.pubring, &state.secring, &state.trustdb};
    const char* names[] = {"pubring", "secring", "trustdb"};
    for (int i = 0; i < 3; ++i) {
        std::istringstream in(lines[2 + i]);
        std::string name;
        if (!(in >> name) || name != names[i] || !parseStamp(in, *stamps[i])) {
            return std::nullopt;
        }
    }
    std::istringstream secret(lines[5]);
    std::string word;
    int imported = 0, halves = 0;
    if (!(secret >> word >> imported >> halves) || word != "secret") {
        return std::nullopt;
    }
    state.secretImported = imported == 1;
    state.halvesReady = halves == 1;
    std::istringstream keys(lines[6]);
    if (!(keys >> word) || word != "keys") {
        return std::nullopt;
    }
    while (keys >> word) {
        state.fingerprints.push_back(word);
    }
    // Absent from the state of an earlier pgp: no trust database of gpg's
    // own is taken then.
    std::istringstream trust(lines.size() > 7 ? lines[7] : std::string());
    if (!(trust >> word) || word != "gnupg-trust" || !parseStamp(trust, state.gnupgTrust)) {
        state.gnupgTrust = {};
    }
    return state;
}

namespace {

// The home made or checked; a note that says why when it cannot be had.
util::Result<void> makePrivateHome(const std::string& root, const std::string& home) {
    if (isPrivateDirectory(home)) {
        return {};
    }
    // Damaged, another's, or reachable by others: made again. What it says of
    // its agent is not believed; gpgconf finds that.
    struct stat existing {};
    if (::lstat(home.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
            releaseAgent(home, "");
            ::nftw(home.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
        }
        ::remove(home.c_str());
    }
    if (::mkdir(home.c_str(), 0700) != 0 || !isPrivateDirectory(home)) {
        return util::Failure{"Note: cannot make a private home in " + util::visibleText(root) +
                             "; GnuPG works in a new home each time."};
    }
    return {};
}

// The home's directory opened and locked, or an invalid descriptor when
// another command holds it. `gone` is set when a sweep removed it between
// the check and the lock.
os::UniqueFd lockHome(const std::string& home, bool& gone) {
    gone = false;
    os::UniqueFd fd = os::openFile(home.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!fd) {
        gone = true;
        return fd;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return os::UniqueFd();
    }
    struct stat held {};
    struct stat now {};
    if (::fstat(fd.get(), &held) != 0 || ::lstat(home.c_str(), &now) != 0 ||
        held.st_dev != now.st_dev || held.st_ino != now.st_ino) {
        gone = true;
        return os::UniqueFd();
    }
    return fd;
}

}  // namespace

util::Result<KeptHome> keptHomeFor(const std::string& keyDir) {
    struct stat st {};
    if (::stat(keyDir.c_str(), &st) != 0) {
        return util::Failure{""};
    }
    HomesRoot root = homesRoot();
    if (!ensurePrivateDirectory(root.path)) {
        return util::Failure{
            "Note: " + util::visibleText(root.path) +
            " is not a private directory of yours; GnuPG works in a new home each time."};
    }
    std::string home = root.path + "/" + homeName(st);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto made = makePrivateHome(root.path, home); !made) {
            return util::Failure{made.error()};
        }
        bool gone = false;
        os::UniqueFd fd = lockHome(home, gone);
        if (fd) {
            return KeptHome{home, root.inMemory, std::move(fd)};
        }
        if (!gone) {
            return util::Failure{""};  // in use: the command works in a home of its own
        }
    }
    return util::Failure{""};
}

namespace {

bool isHomeName(const std::string& name) {
    return name.size() == kHomeNameLength - 1 &&
           name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The home is still the one of the key directory its state names.
bool stillWanted(const std::string& home, const std::string& name) {
    auto text = readWholeFile(home + kStateName);
    auto state = text ? parseState(*text) : std::nullopt;
    struct stat st {};
    return state && ::stat(state->keyDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           homeName(st) == name;
}

void sweepRoot(const std::string& root, bool inMemory) {
    std::vector<std::string> names;
    os::DirectoryStream entries(root);
    for (os::DirectoryItem item; entries.next(item);) {
        if (isHomeName(std::string(item.name))) {
            names.emplace_back(item.name);
        }
    }
    for (const auto& name : names) {
        std::string home = root + "/" + name;
        bool gone = false;
        if (!isPrivateDirectory(home)) {
            continue;  // made again by the command of its key directory
        }
        const os::UniqueFd lock = lockHome(home, gone);
        if (!lock) {
            continue;  // in use
        }
        if (stillWanted(home, name)) {
            if (!inMemory) {
                removeSubtree(home, "private-keys-v1.d");
                removeSubtree(home, "openpgp-revocs.d");
            }
        } else {
            releaseAgentOf(home);
            ::nftw(home.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
            ::rmdir(home.c_str());
        }
    }
}

}  // namespace

void sweepKeptHomes() {
    if (auto root = memoryRoot()) {
        sweepRoot(*root, true);
    }
    sweepRoot(diskRoot(temporaryDir()), false);
}

std::optional<HomeState> takeState(const std::string& home) {
    std::string path = home + kStateName;
    auto text = readWholeFile(path);
    ::unlink(path.c_str());
    if (!text) {
        return std::nullopt;
    }
    return parseState(*text);
}

bool putState(const std::string& home, const HomeState& state) {
    return writeFileAtomically(home + kStateName, formatState(state), Secrecy::Secret, false).ok();
}

namespace {

// Field `n` (from 0) of one line of a colon listing; empty where the line
// has fewer. A listing of many keys has thousands of lines, of which only a
// few fields are read: no copy of the others is made.
std::string_view colonField(std::string_view line, size_t n) {
    size_t start = 0;
    for (; n > 0; --n) {
        start = line.find(':', start);
        if (start == std::string_view::npos) {
            return {};
        }
        ++start;
    }
    return line.substr(start, line.find(':', start) - start);
}

}  // namespace

int64_t listingValidUntil(const std::string& listing, int64_t now) {
    int64_t until = now + kDay;
    size_t start = 0;
    while (start < listing.size()) {
        size_t eol = listing.find('\n', start);
        if (eol == std::string::npos) {
            eol = listing.size();
        }
        const std::string_view line = std::string_view(listing).substr(start, eol - start);
        start = eol + 1;
        // Field 7 of keys and user ids is their expiry; field 5 of "tru"
        // the time of the trust database's next check.
        const std::string_view type = colonField(line, 0);
        const bool trust = type == "tru";
        const std::string value(trust || type == "pub" || type == "sub" || type == "uid"
                                    ? colonField(line, trust ? 4 : 6)
                                    : std::string_view());
        if (!value.empty()) {
            char* end = nullptr;
            long long when = std::strtoll(value.c_str(), &end, 10);
            if (*end != '\0') {
                return now;  // a form we do not read: never kept
            }
            if (when > 0 && when < until) {
                until = when;
            }
        }
    }
    return until;
}

namespace {

std::string listingKey(const std::string& home) {
    return stampText(stampOf(home + "/pubring.pgp")) + " " +
           stampText(stampOf(home + "/trustdb.gpg"));
}

}  // namespace

std::optional<std::string> cachedListing(const std::string& home, int64_t now) {
    auto text = readWholeFile(home + kListingName);
    if (!text) {
        return std::nullopt;
    }
    size_t eol = text->find('\n');
    std::string lead = "listing " + listingKey(home) + " ";
    if (eol == std::string::npos || text->compare(0, lead.size(), lead) != 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    long long until = std::strtoll(text->c_str() + lead.size(), &end, 10);
    if (end != text->c_str() + eol || now >= until) {
        return std::nullopt;
    }
    return text->substr(eol + 1);
}

void cacheListing(const std::string& home, const std::string& listing, int64_t now) {
    std::string text = "listing " + listingKey(home) + " " +
                       std::to_string(listingValidUntil(listing, now)) + "\n" + listing;
    // A listing that cannot be kept is made again by the next command.
    (void)writeFileAtomically(home + kListingName, text, Secrecy::Secret, false);
}

void dropListing(const std::string& home) {
    ::unlink((home + kListingName).c_str());
}

void emptyDirectory(const std::string& dir) {
    ::nftw(dir.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

void removeSubtree(const std::string& dir, const std::string& name) {
    std::string path = dir + "/" + name;
    ::nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
    ::remove(path.c_str());
}

}  // namespace pgp
