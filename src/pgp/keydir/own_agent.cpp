#include "pgp/keydir/own_agent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "os/process_end.h"
#include "os/unique_fd.h"
#include "os/unix_address.h"

namespace pgp {

namespace {

constexpr int kListenFd = 3;  // where socket activation hands the socket over
constexpr int kBacklog = 64;
constexpr int kPatienceMs = 2000;

bool bindTo(int fd, const sockaddr_un& address) {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// A socket file that nothing listens at: left by an agent that was killed.
bool deadSocket(const sockaddr_un& address) {
    const os::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
               0 &&
           errno == ECONNREFUSED;
}

// A socket listening at `path`; one left there by a killed agent is taken
// over, one that an agent serves is left to it (nothing then).
os::UniqueFd listenAt(const std::string& path) {
    auto address = os::unixAddress(path);
    if (!address) {
        return {};
    }
    os::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return {};
    }
    bool bound = bindTo(fd.get(), *address);
    if (!bound && errno == EADDRINUSE && deadSocket(*address) && ::unlink(path.c_str()) == 0) {
        bound = bindTo(fd.get(), *address);
    }
    if (!bound || ::listen(fd.get(), kBacklog) != 0) {
        return {};
    }
    return fd;
}

// GnuPG's socket directory for a home below the per-user run directory
// (/run/user/UID/gnupg/d.HASH), made as GnuPG makes it: private, and the
// gnupg directory above it too when it is missing.
bool makeSocketDir(const std::string& socketDir) {
    const size_t slash = socketDir.rfind('/');
    if (slash == std::string::npos || socketDir.compare(slash, 3, "/d.") != 0 || slash < 6 ||
        socketDir.compare(slash - 6, 6, "/gnupg") != 0) {
        return false;
    }
    const std::string parent = socketDir.substr(0, slash);
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return ::mkdir(socketDir.c_str(), 0700) == 0;
}

[[noreturn]] void execAgent(pid_t parent, const std::string& home, int listening) {
    // The agent ends with pgp, however pgp ends.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(127);
    }
    const int moved = ::fcntl(listening, F_DUPFD, 10);
    const os::UniqueFd nullFd = os::openFile("/dev/null", O_RDWR);
    if (moved < 0 || !nullFd || ::dup2(moved, kListenFd) != kListenFd) {
        ::_exit(127);
    }
    for (int fd = 0; fd < kListenFd; ++fd) {
        ::dup2(nullFd.get(), fd);
    }
    ::closefrom(kListenFd + 1);
    // One socket, the agent's standard one, for this very process.
    ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
    ::setenv("LISTEN_FDS", "1", 1);
    ::unsetenv("LISTEN_FDNAMES");
    ::setenv("GNUPGHOME", home.c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Without the check of its own socket the agent watches neither the
    // socket nor the home with inotify, whose release at its end can hold
    // that end up for many milliseconds; pgp watches over it instead.
    std::string program = "gpg-agent", homedir = "--homedir", mode = "--supervised",
                noWatch = "--disable-check-own-socket";
    std::string dir = home;
    char* argv[] = {program.data(), homedir.data(), dir.data(),
                    mode.data(),    noWatch.data(), nullptr};
    ::execvp("gpg-agent", argv);
    ::_exit(127);
}

// Waits for the child `pid` to end, `patienceMs` at the most; true when it
// has ended (and was reaped, or was never ours to reap).
bool reap(pid_t pid, int patienceMs) {
    const bool watched = os::awaitProcessEnd(pid, patienceMs);
    // Without a process descriptor the child is looked at every millisecond.
    for (int waited = 0;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 0) {
            return true;  // reaped, or not ours to reap (SIGCHLD ignored)
        }
        if (watched || waited++ >= patienceMs) {
            return false;
        }
        ::usleep(1000);
    }
}

}  // namespace

bool OwnAgent::start(const std::string& home, const std::string& socketDir) {
    if (running() || socketDir.empty()) {
        return running();
    }
    const std::string path = socketDir + "/S.gpg-agent";
    os::UniqueFd listening = listenAt(path);
    if (!listening && errno == ENOENT && makeSocketDir(socketDir)) {
        listening = listenAt(path);
    }
    if (!listening) {
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        execAgent(parent, home, listening.get());
    }
    // Closed here at once: when the agent cannot run, nothing holds the
    // socket open and gpg, refused, starts an agent of its own.
    listening.reset();
    if (pid < 0) {
        ::unlink(path.c_str());
        return false;
    }
    pid_ = pid;
    socketPath_ = path;
    struct stat st {};
    socketInode_ = ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    leaving_ = false;
    return true;
}

// SIGTERM rather than KILLAGENT over the socket: nothing to wait for here,
// not even the agent's answer. The agent takes no new connection then and
// ends as soon as gpg's has closed.
void OwnAgent::letGo() {
    if (running() && !leaving_) {
        leaving_ = true;
        ::kill(pid_, SIGTERM);
    }
}

void OwnAgent::end() {
    if (!running()) {
        return;
    }
    letGo();
    if (!reap(pid_, kPatienceMs)) {
        ::kill(pid_, SIGKILL);
        reap(pid_, kPatienceMs);
    }
    pid_ = 0;
    leaving_ = false;
    // The socket file is ours to remove, unless an agent that gpg started
    // (when ours could not run) has put its own in its place.
    struct stat st {};
    if (::lstat(socketPath_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_ino == socketInode_) {
        ::unlink(socketPath_.c_str());
    }
    socketPath_.clear();
}

}  // namespace pgp
