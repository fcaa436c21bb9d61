#include "pgp/keydir/private_home.h"

#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/directory_stream.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/keydir/agent.h"
#include "pgp/keydir/runtime_dir.h"
#include "pgp/keydir/working_home.h"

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

int removeInTree(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// Removes the private home. An agent that is still going down may write into
// it after a first sweep (under load it can take a while), so the sweep is
// repeated until the home is gone, for a few seconds at the most.
void removeHome(const std::string& home) {
    for (int i = 0; i < 300; ++i) {
        ::nftw(home.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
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
    os::DirectoryStream entries(dir);
    for (os::DirectoryItem item; entries.next(item);) {
        std::string name(item.name);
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
    return dead;
}

}  // namespace

bool writeHomeFile(const std::string& path, std::string_view data) {
    return writeFileAtomically(path, data, Secrecy::Secret, false).ok();
}

// Their own homes are looked for in every place where a command may have
// made one; their agents are ended wherever their sockets are, and the
// socket directories GnuPG made for them removed.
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

PrivateHome::~PrivateHome() {
    agent_.end();
    awaitLeavingAgent();
    if (active() && !kept_) {
        releaseAgent(path_, socketDir_);
        removeHome(path_);
    }
    releaseKeptLock();
}

util::Result<void> PrivateHome::takeKept(const std::string& keyDir) {
    auto kept = keptHomeFor(keyDir);
    if (!kept) {
        return util::Failure{kept.error()};
    }
    path_ = kept->path;
    kept_ = true;
    holdsSecrets_ = kept->holdsSecrets;
    lock_ = std::move(kept->lock);
    socketDir_ = socketDirOf(path_);
    return {};
}

util::Result<void> PrivateHome::makeFresh() {
    agent_.end();
    kept_ = false;
    std::string pattern = homePattern();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        return util::Failure{"Cannot make a working directory in " + dirName(pattern) + ": " +
                             std::strerror(errno)};
    }
    path_ = name.data();
    socketDir_ = recordSocketDir(path_);
    return {};
}

void PrivateHome::releaseKeptLock() {
    lock_.reset();
}

void PrivateHome::startAgent() {
    if (active()) {
        agent_.start(path_, socketDir_);
    }
}

void PrivateHome::endAgent() {
    agent_.end();
    awaitLeavingAgent();
    pgp::endAgent(path_, socketDir_);
}

void PrivateHome::letAgentGo() {
    if (agent_.running()) {
        agent_.letGo();
        return;
    }
    if (!active() || socketDir_.empty() || !leavingAgent_.empty()) {
        return;
    }
    leavingAgent_ = askAgentToLeave(socketDir_);
}

void PrivateHome::awaitLeavingAgent() const {
    if (!leavingAgent_.empty()) {
        awaitAgentEnd(socketDir_, leavingAgent_);
        leavingAgent_.clear();
    }
}

}  // namespace pgp
