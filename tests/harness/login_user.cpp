/*
 * Turns a test program started as root into an ordinary user with its own runtime directory, home
 * and program copies, and leaves a root helper behind that takes them away again. enterLoginUser()
 * runs the change at most once and keeps the outcome in one static State, which loginSkipReason(),
 * loginUser() and builtProgramsDir() read. Order matters inside enter(): directories are made and
 * handed over, the helper is forked, and only then are the root ids given up. The helper waits on
 * a pipe whose write end the program holds, so even a crash starts the clean-up.
 */
#include "harness/login_user.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace harness {

namespace {

constexpr const char* kLoginVariable = "TAMBRILO_TEST_LOGIN";
// Far above the ids of accounts; each test program takes the first free one
// from here on.
constexpr uid_t kFirstUid = 2100000000;
// The candidates run from 2100000000 to 2100099999, which still fits a signed 32-bit id.
constexpr int kUidsTried = 100000;
constexpr const char* kPrograms[] = {"tambrilo", "pgp", "pgp_double", "harness_probe",
                                     "peak_memory"};

// `tried` keeps enter() from running twice; `entered` turns true only after its last step, so a
// half-finished change is never reported as a login user.
struct State {
    bool tried = false;
    bool entered = false;
    std::optional<std::string> reason;
    LoginUser user;
    std::string binDir, homeDir;
};

State& state() {
    static State s;
    return s;
}

// Returns 0 even when the removal failed, because another value would stop nftw() and leave the
// rest of the tree.
int removeOne(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// FTW_DEPTH visits a directory after its contents, so it is empty when its turn comes; FTW_PHYS
// removes symbolic links themselves and does not walk into their targets.
void removeTree(const std::string& path) {
    ::nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::string makeDir(const std::string& prefix) {
    // mkdtemp() overwrites the six X's in place, so `pattern` then holds the real name. The
    // directory gets mode 0700.
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

// The real user id and state of process `pid`, from its status.
bool processInfo(const std::string& pid, uid_t& uid, std::string& name, char& state) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    bool haveUid = false;
    // If the process has gone, the file does not open, the loop never runs and the result is
    // false.
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "Name:") {
            fields >> name;
        } else if (key == "State:") {
            fields >> state;
        } else if (key == "Uid:") {
            // The line lists the real, effective, saved and file system ids; one extraction takes
            // just the first.
            fields >> uid;
            haveUid = true;
        }
    }
    return haveUid;
}

std::vector<std::string> processIds() {
    std::vector<std::string> ids;
    DIR* d = ::opendir("/proc");
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        std::string pid = e->d_name;
        if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) {
            ids.push_back(pid);
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return ids;
}

// A fresh /run/user/UID for a user id that no account has, taken by making
// the directory; mounted as a tmpfs where that can be done. /run/user stays,
// as logind leaves it.
bool claimRuntimeDir(State& s) {
    ::mkdir("/run", 0755);
    ::mkdir("/run/user", 0755);
    // mkdir() fails if the directory exists, so of two test programs racing for one id only one
    // gets it and the other moves on to the next.
    for (int i = 0; i < kUidsTried; ++i) {
        uid_t uid = kFirstUid + static_cast<uid_t>(i);
        std::string dir = "/run/user/" + std::to_string(uid);
        if (::getpwuid(uid) != nullptr || ::mkdir(dir.c_str(), 0700) != 0) {
            continue;
        }
        std::string options =
            "mode=0700,uid=" + std::to_string(uid) + ",gid=" + std::to_string(uid) + ",size=64m";
        // The result of mount() becomes `inMemory`; a failed mount is no error, and the plain
        // directory is used instead.
        s.user = {
            uid, dir,
            ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0};
        // Done after the mount, so that it applies to the root of the tmpfs when there is one, and
        // to the plain directory otherwise.
        return ::chown(dir.c_str(), uid, uid) == 0 && ::chmod(dir.c_str(), 0700) == 0;
    }
    return false;
}

// Copies of the built programs that any user can run (the build may lie
// where only its owner can enter).
bool copyPrograms(State& s) {
    s.binDir = makeDir("tambrilo-login-bin-");
    // mkdtemp() leaves the directory closed to others; the login user must be able to enter it.
    if (s.binDir.empty() || ::chmod(s.binDir.c_str(), 0755) != 0) {
        return false;
    }
    for (const char* name : kPrograms) {
        std::ifstream in(std::string(TAMBRILO_BIN_DIR) + "/" + name, std::ios::binary);
        // A program that was not built is left out rather than failing the whole login half.
        if (!in) {
            continue;
        }
        std::string copy = s.binDir + "/" + name;
        // The temporary stream closes at the end of this statement; a file still open for writing
        // could not be executed.
        std::ofstream(copy, std::ios::binary) << in.rdbuf();
        if (::chmod(copy.c_str(), 0755) != 0) {
            return false;
        }
    }
    return true;
}

void endProcessesOf(uid_t uid) {
    // Looks again after each round of kills, since a process may have forked meanwhile or need a
    // moment to die. With 20 ms between rounds it gives up after about a second. Zombies are
    // passed over: a signal does nothing to them.
    for (int round = 0; round < 50; ++round) {
        bool found = false;
        for (const auto& pid : processIds()) {
            uid_t owner = 0;
            std::string name;
            char st = '?';
            if (processInfo(pid, owner, name, st) && owner == uid && st != 'Z') {
                ::kill(std::stoi(pid), SIGKILL);
                found = true;
            }
        }
        if (!found) {
            return;
        }
        ::usleep(20000);
    }
}

// The helper that stays root: once the program has ended (the pipe closes),
// it ends what runs as the login user and removes what was made for it.
[[noreturn]] void cleanUpAfter(int done, const State& s) {
    ::setsid();
    // Lets go of the inherited standard streams; otherwise whoever reads the test's output through
    // a pipe would not see its end while the helper lives.
    int nullFd = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(nullFd, fd);
    }
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != done) {
            ::close(fd);
        }
    }
    char byte = 0;
    for (;;) {
        // Nothing is written to the pipe, so this blocks until the last write end closes and
        // read() returns 0. An interrupted read is tried again.
        ssize_t n = ::read(done, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) {
            break;
        }
    }
    // Processes go first, so that they do not write new files during the removal; the tmpfs goes
    // next, leaving its mount point as a directory that can be removed.
    endProcessesOf(s.user.uid);
    if (s.user.inMemory) {
        ::umount2(s.user.runtimeDir.c_str(), MNT_DETACH);
    }
    for (const auto& dir : {s.user.runtimeDir, s.binDir, s.homeDir}) {
        removeTree(dir);
    }
    ::_exit(0);
}

std::optional<std::string> enter(State& s) {
    if (::geteuid() != 0) {
        return "the login half needs root, to make /run/user/UID for a user of its own";
    }
    if (!claimRuntimeDir(s)) {
        return "cannot make /run/user/UID for a user of the test's own";
    }
    s.homeDir = makeDir("tambrilo-login-home-");
    if (!copyPrograms(s) || s.homeDir.empty() ||
        ::chown(s.homeDir.c_str(), s.user.uid, s.user.uid) != 0) {
        return "cannot prepare the login user's files";
    }
    // Close-on-exec keeps programs that the tests start from holding the write end, which would
    // delay the clean-up past the end of the test program.
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0) {
        return "cannot start the helper that cleans up after the login half";
    }
    // Forked while still root and after the directories are made: the child's copy of `s` must
    // already hold their paths.
    pid_t helper = ::fork();
    if (helper == 0) {
        ::close(done[1]);
        // Does not return, so the child never goes on into the tests.
        cleanUpAfter(done[0], s);
    }
    ::close(done[0]);
    if (helper < 0) {
        return "cannot start the helper that cleans up after the login half";
    }
    // done[1] stays open until this program ends.
    uid_t uid = s.user.uid;
    // Groups before the user: once the user id is changed, the right to change groups is gone.
    // Setting the real, effective and saved ids leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
        ::setresuid(uid, uid, uid) != 0) {
        return std::string("cannot become the login user: ") + std::strerror(errno);
    }
    // A process that changed its user is not dumpable; the leak checker
    // needs it to be.
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    ::setenv("XDG_RUNTIME_DIR", s.user.runtimeDir.c_str(), 1);
    ::setenv("HOME", s.homeDir.c_str(), 1);
    ::setenv("USER", std::to_string(uid).c_str(), 1);
    if (::chdir(s.homeDir.c_str()) != 0) {
        return "cannot enter the login user's home";
    }
    s.entered = true;
    return std::nullopt;
}

}  // namespace

bool loginHalf() {
    const char* set = std::getenv(kLoginVariable);
    // A variable set to the empty string counts as not set.
    return set != nullptr && *set != '\0';
}

std::optional<std::string> enterLoginUser() {
    State& s = state();
    if (!loginHalf()) {
        return std::nullopt;
    }
    if (!s.tried) {
        s.tried = true;
        s.reason = enter(s);
    }
    return s.reason;
}

std::optional<std::string> loginSkipReason() {
    const State& s = state();
    // Also nothing before enterLoginUser() has been called, as no attempt has been made by then.
    return loginHalf() && s.tried ? s.reason : std::nullopt;
}

const LoginUser* loginUser() {
    return state().entered ? &state().user : nullptr;
}

std::string builtProgramsDir() {
    return state().entered ? state().binDir : std::string(TAMBRILO_BIN_DIR);
}

std::vector<std::string> agentsOfUser(uid_t uid) {
    std::vector<std::string> found;
    for (const auto& pid : processIds()) {
        uid_t owner = 0;
        std::string name;
        char st = '?';
        if (processInfo(pid, owner, name, st) && owner == uid && name == "gpg-agent" && st != 'Z') {
            std::string cmdline;
            // Arguments are separated by NUL bytes, so the delimiter is a byte not expected in
            // them; the default newline could cut the line short.
            std::getline(std::ifstream("/proc/" + pid + "/cmdline"), cmdline, '\x01');
            if (cmdline.empty()) {
                continue;  // its memory is gone: it is on its way out, told to end
            }
            // "gpg-agent\0--daemon\0" becomes "gpg-agent --daemon ", with a blank at the end.
            for (char& c : cmdline) {
                c = c == '\0' ? ' ' : c;
            }
            found.push_back(pid + ": " + cmdline);
        }
    }
    return found;
}

}  // namespace harness
