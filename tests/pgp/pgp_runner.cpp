/*
 * Runs the built pgp and the installed gpg as child processes and hands back what they printed
 * with their exit code, along with the helpers tests use for files and temporary directories. A
 * run of pgp gets a pseudo-terminal, which carries the answers in and the output back; a run of
 * gpg gets pipes instead. In both, the parent writes all the input first, then collects output
 * until it ends, and only then waits for the child. Failures to make a pipe or a temporary
 * directory throw, while other helpers mostly pass over errors silently.
 */
#include "pgp/pgp_runner.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pgptest {

namespace {

// Limits one silence, not the whole run: each piece of output starts the 60 seconds anew.
constexpr int kPatienceMs = 60000;

// Callback of nftw; remove() takes both files and empty directories, and a result other than 0
// ends the walk.
int Remove(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// A single write may take only part of the data, so this goes on from where the last one stopped.
// An error ends it without telling the caller.
void WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

// Returns at end of file, which on a pipe comes only when every copy of its write end is closed.
std::string ReadAll(int fd) {
    std::string out;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is given as a shell gives it: SIGKILL, 9, becomes 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The pointers lead into the strings of `args`, which must outlive the result and stay unchanged.
std::vector<char*> Argv(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

std::string MakeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
    // terminator.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    return name.data();
}

void RemoveTree(const std::string& path) {
    ::nftw(path.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
}

void CopyTree(const std::string& from, const std::string& to) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // The trailing "/." makes cp copy the contents into an existing `to` rather than make a
        // subdirectory there.
        std::string src = from + "/.";
        ::execlp("cp", "cp", "-a", src.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Wait(pid);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

Outcome RunPgp(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& answers, const std::vector<std::string>& passphrases) {
    int pass[2] = {-1, -1};
    // Without pass phrases no pipe is made and both ends stay -1, which the later tests of pass[0]
    // rely on.
    if (!passphrases.empty() && ::pipe(pass) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> argv{std::string(TAMBRILO_BIN_DIR) + "/pgp"};
    argv.insert(argv.end(), args.begin(), args.end());
    int master = -1;
    winsize size{25, 80, 0, 0};
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::unsetenv("PGPPATH");
        ::unsetenv("PGPPASS");
        if (pass[0] >= 0) {
            ::dup2(pass[0], 3);
            ::close(pass[1]);
            ::setenv("PGPPASSFD", "3", 1);
        } else {
            ::unsetenv("PGPPASSFD");
        }
        auto a = Argv(argv);
        ::execv(a[0], a.data());
        ::_exit(127);
    }
    if (pass[0] >= 0) {
        ::close(pass[0]);
        std::string lines;
        for (const auto& p : passphrases)
            lines += p + "\n";
        // The pipe's buffer holds these lines until pgp reads them; closing the end then lets it
        // see that no more follow.
        WriteAll(pass[1], lines);
        ::close(pass[1]);
    }
    WriteAll(master, answers);
    Outcome run;
    // The output ends with EIO once the child has gone; a child that waits
    // for an answer it was not given is stopped after a while.
    while (true) {
        pollfd p{master, POLLIN, 0};
        // Zero means the time ran out, a negative result that poll failed; both stop the child.
        if (::poll(&p, 1, kPatienceMs) <= 0) {
            ::kill(pid, SIGKILL);
            run.output += "\n[pgp stopped: it waited for input]";
            break;
        }
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(master);
    // Reaps a child that was killed above too; its exit code is then 137, so a check for 0 fails.
    run.exitCode = Wait(pid);
    return run;
}

Outcome RunGpg(const std::string& gpgHome, const std::vector<std::string>& args,
               const std::string& input, const std::string& passphrase) {
    int in[2], out[2], pass[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(pass) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> argv{"gpg",   "--homedir", gpgHome,           "--batch",
                                  "--yes", "--no-tty",  "--pinentry-mode", "loopback"};
    if (!passphrase.empty())
        argv.insert(argv.end(), {"--passphrase-fd", "5"});
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::dup2(pass[0], 5);
        for (int fd : {in[0], in[1], out[0], out[1], pass[0], pass[1]}) {
            if (fd > 5)
                ::close(fd);
        }
        ::setenv("GNUPGHOME", gpgHome.c_str(), 1);
        auto a = Argv(argv);
        ::execvp("gpg", a.data());
        ::_exit(127);
    }
    ::close(in[0]), ::close(out[1]), ::close(pass[0]);
    WriteAll(pass[1], passphrase + "\n");
    ::close(pass[1]);
    WriteAll(in[1], input);
    ::close(in[1]);
    Outcome run;
    // Output is drained before waiting, since a child blocked on a full pipe would never exit.
    run.output = ReadAll(out[0]);
    ::close(out[0]);
    run.exitCode = Wait(pid);
    return run;
}

// The options leave out the home's own keyring and have gpg read pubring.pgp in its older keyring
// format; callers append their command after them.
std::vector<std::string> KeyDirArgs(const std::string& keyDir) {
    return {"--no-default-keyring",
            "--keyring",
            "gnupg-ring:" + keyDir + "/pubring.pgp",
            "--trustdb-name",
            keyDir + "/trustdb.gpg",
            "--trust-model",
            "pgp",
            "--with-colons",
            "--fixed-list-mode"};
}

void StopAgent(const std::string& gpgHome) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // What gpgconf prints is thrown away, and its exit code is ignored as well.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1), ::dup2(null, 2);
        ::execlp("gpgconf", "gpgconf", "--homedir", gpgHome.c_str(), "--kill", "gpg-agent",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Wait(pid);
}

}  // namespace pgptest
