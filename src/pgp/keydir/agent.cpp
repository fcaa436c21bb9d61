#include "pgp/keydir/agent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "os/directory_stream.h"
#include "os/process_end.h"
#include "os/unique_fd.h"
#include "os/unix_address.h"
#include "pgp/base/files.h"
#include "pgp/base/pending_file.h"
#include "pgp/base/text.h"
#include "pgp/keydir/runtime_dir.h"

namespace pgp {

namespace {

constexpr const char* kSocketRecord = "/tambrilo-sockets";
constexpr const char* kAgentSocket = "/S.gpg-agent";
constexpr size_t kMostOutput = 4096;

// Starts gpgconf with `args` for `home`, its standard output into `out`;
// the child's process id, or -1 when it could not be started.
pid_t startGpgconf(const std::string& home, std::vector<std::string> args, int out) {
    args.insert(args.begin(), {"gpgconf", "--homedir", home});
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        const os::UniqueFd nullFd = os::openFile("/dev/null", O_RDWR);
        ::dup2(out, 1);
        if (nullFd) {
            ::dup2(nullFd.get(), 0);
            ::dup2(nullFd.get(), 2);
        }
        ::closefrom(3);
        ::signal(SIGPIPE, SIG_DFL);
        ::setenv("GNUPGHOME", home.c_str(), 1);
        ::execvp("gpgconf", argv.data());
        ::_exit(127);
    }
    return pid;
}

// What `from` gives until its end, the first kMostOutput bytes of it kept.
std::string readOutput(int from) {
    std::string text;
    char buffer[512];
    while (true) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        if (text.size() < kMostOutput) {
            text.append(buffer, static_cast<size_t>(n));
        }
    }
}

// gpgconf with `args` for `home`; its standard output, or nothing when it
// could not be run or failed.
std::optional<std::string> runGpgconf(const std::string& home, std::vector<std::string> args) {
    auto out = os::openPipe();
    if (!out) {
        return std::nullopt;
    }
    pid_t pid = startGpgconf(home, std::move(args), out->write.get());
    out->write.reset();
    if (pid <= 0) {
        return std::nullopt;
    }
    std::string text = readOutput(out->read.get());
    out->read.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

// A connection to an agent's socket that gives up after a few seconds
// without an answer (an agent going down already, or stuck).
class AgentLink {
  public:
    explicit AgentLink(const std::string& socketPath) {
        const auto address = os::unixAddress(socketPath);
        if (!address) {
            return;
        }
        fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd_) {
            return;
        }
        timeval patience{3, 0};
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        ::setsockopt(fd_.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        if (::connect(fd_.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0) {
            fd_.reset();
        }
    }
    bool connected() const { return fd_.valid(); }

    // Reads to the line that ends the reply (OK or ERR); true for OK.
    // `data` gets the reply's data lines.
    bool replyOk(std::string* data = nullptr) {
        while (fd_) {
            size_t eol;
            while ((eol = pending_.find('\n')) != std::string::npos) {
                std::string line = pending_.substr(0, eol);
                pending_.erase(0, eol + 1);
                if (data != nullptr && startsWith(line, "D ")) {
                    *data += line.substr(2);
                }
                if (startsWith(line, "OK")) {
                    return true;
                }
                if (startsWith(line, "ERR")) {
                    return false;
                }
            }
            char buffer[512];
            ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;  // a child of ours ended meanwhile, say
            }
            if (n <= 0) {
                return false;
            }
            pending_.append(buffer, static_cast<size_t>(n));
        }
        return false;
    }
    bool send(std::string_view command) {
        return fd_ && ::write(fd_.get(), command.data(), command.size()) ==
                          static_cast<ssize_t>(command.size());
    }

  private:
    os::UniqueFd fd_;
    std::string pending_;
};

// Process `pid` (digits) has not ended: it runs, or it is stopped; an
// ended one that its parent has not waited for counts as gone.
bool processRuns(const std::string& pid) {
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    auto stat = readPart("/proc/" + pid + "/stat", 0, 512);
    size_t close = stat ? stat->rfind(')') : std::string::npos;
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z' &&
           (*stat)[close + 2] != 'X';
}

// Waits (two seconds at the most) for process `pid` (digits) to end, woken
// by its end itself rather than by looking again and again; nothing where
// the system cannot watch a process so.
void awaitEnd(const std::string& pid) {
    constexpr int kPatienceMs = 2000;
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) {
        return;
    }
    (void)os::awaitProcessEnd(std::stoi(pid), kPatienceMs);
}

// Below /run/user/UID/gnupg/: a directory GnuPG made for one home.
bool madeForAHome(const std::string& socketDir) {
    return socketDir.find("/gnupg/d.") != std::string::npos;
}

// Removes what an agent may have left in its socket directory (its sockets,
// when it was killed), then the directory.
bool removeSockets(const std::string& socketDir) {
    os::DirectoryStream entries(socketDir);
    for (os::DirectoryItem item; entries.next(item);) {
        if (startsWith(item.name, "S.")) {
            ::unlink((socketDir + "/" + std::string(item.name)).c_str());
        }
    }
    return ::rmdir(socketDir.c_str()) == 0 || errno == ENOENT;
}

void removeSocketDir(const std::string& home, const std::string& socketDir) {
    if (socketDir.empty() || socketDir == home || !madeForAHome(socketDir)) {
        return;
    }
    if (!removeSockets(socketDir)) {
        runGpgconf(home, {"--remove-socketdir"});
    }
}

}  // namespace

std::string findSocketDir(const std::string& home) {
    if (!hasUserRunDir()) {
        return home;
    }
    auto named = runGpgconf(home, {"--list-dirs", "socketdir"});
    if (!named) {
        return "";
    }
    std::string dir = named->substr(0, named->find('\n'));
    return !dir.empty() && dir[0] == '/' ? dir : "";
}

std::string keptSocketDir(const std::string& home) {
    auto text = readWholeFile(home + kSocketRecord, kMostOutput);
    if (!text) {
        return "";
    }
    std::string dir = text->substr(0, text->find('\n'));
    return !dir.empty() && dir[0] == '/' ? dir : "";
}

void keepSocketDir(const std::string& home, const std::string& socketDir) {
    // A record that cannot be kept leaves gpgconf to find the directory again.
    if (!socketDir.empty() && socketDir != home) {
        (void)writeFileAtomically(home + kSocketRecord, socketDir + "\n", Secrecy::Secret, false);
    }
}

std::string recordSocketDir(const std::string& home) {
    std::string dir = findSocketDir(home);
    keepSocketDir(home, dir);
    return dir;
}

std::string socketDirOf(const std::string& home) {
    std::string dir = keptSocketDir(home);
    return dir.empty() ? recordSocketDir(home) : dir;
}

namespace {

std::string askToLeave(const std::string& socketPath) {
    AgentLink link(socketPath);
    std::string pid;
    // Both requests go at once, before the greeting is read: the agent takes
    // them in turn once it has greeted, so the command waits for the agent
    // once rather than three times.
    bool asked = link.send("GETINFO pid\nKILLAGENT\n") && link.replyOk() && link.replyOk(&pid) &&
                 link.replyOk();
    return asked ? pid : std::string();
}

void awaitEndAt(const std::string& socketPath, const std::string& pid) {
    awaitEnd(pid);
    // The agent removes its socket as it ends, then goes.
    for (int i = 0; i < 800 && (pathExists(socketPath) || processRuns(pid)); ++i) {
        ::usleep(2500);
    }
}

}  // namespace

std::string askAgentToLeave(const std::string& socketDir) {
    std::string socketPath = socketDir + kAgentSocket;
    return pathExists(socketPath) ? askToLeave(socketPath) : std::string();
}

void awaitAgentEnd(const std::string& socketDir, const std::string& pid) {
    awaitEndAt(socketDir + kAgentSocket, pid);
}

bool askAgentToEnd(const std::string& socketPath) {
    std::string pid = askToLeave(socketPath);
    if (pid.empty()) {
        return false;
    }
    awaitEndAt(socketPath, pid);
    return true;
}

void endAgent(const std::string& home, const std::string& socketDir) {
    if (socketDir.empty()) {
        // Not known where it listens: gpgconf finds it, when it may be
        // elsewhere than in the home.
        if (hasUserRunDir()) {
            runGpgconf(home, {"--kill", "gpg-agent"});
        } else if (pathExists(home + kAgentSocket)) {
            askAgentToEnd(home + kAgentSocket);
        }
        return;
    }
    // Where the sockets went may have changed since the directory was found
    // (a login's run directory came or went): the home is looked at too.
    auto endAt = [&home](const std::string& dir) {
        std::string socketPath = dir + kAgentSocket;
        if (pathExists(socketPath) && !askAgentToEnd(socketPath)) {
            runGpgconf(home, {"--kill", "gpg-agent"});
        }
    };
    endAt(socketDir);
    if (socketDir != home) {
        endAt(home);
    }
}

void releaseAgent(const std::string& home, const std::string& socketDir) {
    endAgent(home, socketDir);
    if (socketDir.empty()) {
        if (hasUserRunDir()) {
            runGpgconf(home, {"--remove-socketdir"});
        }
        return;
    }
    removeSocketDir(home, socketDir);
}

void releaseAgentOf(const std::string& home) {
    releaseAgent(home, keptSocketDir(home));
}

AgentReply agentReply(const std::string& socketPath) {
    if (!pathExists(socketPath)) {
        return AgentReply::NoAgent;
    }
    AgentLink link(socketPath);
    if (!link.connected()) {
        return AgentReply::NoAgent;
    }
    // Its greeting is the answer: an agent at work greets at once.
    return link.replyOk() ? AgentReply::Answers : AgentReply::Silent;
}

bool agentAnswers(const std::string& socketDir) {
    AgentLink link(socketDir + kAgentSocket);
    return link.replyOk() && link.send("GETINFO pid\n") && link.replyOk();
}

}  // namespace pgp
