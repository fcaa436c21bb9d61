/*
 * Finds temporary directories whose names carry the process id of a program that has ended, stops
 * the gpg-agents whose homes lie in them, and removes them. The file system and /proc are the only
 * record: the owner comes from the directory's name, an agent's home from its command line.
 * Directories are chosen first, then the agents are listed once, and each directory goes only
 * after its agents were told to end.
 */
#include "pgp/process/leftover_sweep.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <regex>

#include "harness/files_on_disk.h"
#include "pgp/process/pgp_runner.h"

namespace pgptest {
namespace {

using harness::namesIn;

// The process id in a name that makeTempDir gave; 0 for any other name.
pid_t ownerInName(const std::string& name) {
    // The whole name must match: "pgpk-1234-Ab3xYz" gives 1234. Nine digits at most keep the
    // number within pid_t.
    static const std::regex kOwned("pgp[a-z]*-([0-9]{1,9})-[A-Za-z0-9]{6}");
    std::smatch m;
    return std::regex_match(name, m, kOwned) ? static_cast<pid_t>(std::stol(m[1].str())) : 0;
}

// Only "no such process" is dead: a process of another user (EPERM) runs.
bool isDead(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process exists.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The --homedir of each gpg-agent of this user that is alive.
std::vector<std::string> agentHomes() {
    std::vector<std::string> homes;
    for (const std::string& pid : namesIn("/proc")) {
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string proc = "/proc/" + pid;
        struct stat st {};
        if (::stat(proc.c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
            continue;
        }
        // The arguments in cmdline are separated by null bytes. A file that cannot be read gives
        // no arguments, and the process is skipped below.
        std::ifstream in(proc + "/cmdline", std::ios::binary);
        const std::string cmdline{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> args;
        for (std::size_t at = 0; at < cmdline.size();) {
            // A last argument without a terminator gives npos, which min turns into the end of the
            // text.
            const std::size_t end = std::min(cmdline.find('\0', at), cmdline.size());
            args.push_back(cmdline.substr(at, end - at));
            at = end + 1;
        }
        if (args.empty() || args[0].find("gpg-agent") == std::string::npos) {
            continue;
        }
        for (std::size_t i = 1; i + 1 < args.size(); ++i) {
            if (args[i] == "--homedir") {
                homes.push_back(args[i + 1]);
            }
        }
    }
    return homes;
}

bool isUnder(const std::string& path, const std::string& dir) {
    // The added slash keeps /tmp/ab from counting as under /tmp/a.
    return path == dir || path.rfind(dir + "/", 0) == 0;
}

}  // namespace

std::vector<std::string> deadRunsDirs(const std::vector<std::string>& bases) {
    std::vector<std::string> dirs;
    for (const std::string& base : bases) {
        for (const std::string& name : namesIn(base)) {
            const pid_t owner = ownerInName(name);
            const std::string dir = base + "/" + name;
            struct stat st {};
            // An owner of 0 is ruled out before isDead, as kill would take it for the whole
            // process group. lstat keeps a symbolic link to a directory from passing as one.
            if (owner <= 0 || owner == ::getpid() || ::lstat(dir.c_str(), &st) != 0 ||
                !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || !isDead(owner)) {
                continue;
            }
            dirs.push_back(dir);
        }
    }
    return dirs;
}

void sweepDeadRunsLeftovers(const std::vector<std::string>& bases) {
    const std::vector<std::string> dirs = deadRunsDirs(bases);
    if (dirs.empty()) {
        return;
    }
    const std::vector<std::string> homes = agentHomes();
    for (const std::string& dir : dirs) {
        for (const std::string& home : homes) {
            if (isUnder(home, dir)) {
                // Must come before removeTree, while the home that gpgconf is pointed at still
                // exists.
                stopAgent(home);
            }
        }
        removeTree(dir);
    }
}

}  // namespace pgptest
