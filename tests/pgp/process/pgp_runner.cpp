#include "pgp/process/pgp_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <linux/magic.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "harness/login_user.h"

namespace pgptest {

namespace {

constexpr int kPatienceMs = 60000;
constexpr uid_t kNobody = 65534;
// The descriptor gpg reads a pass phrase from, and one above every
// descriptor its child is given.
constexpr int kGpgPassFd = 5;
constexpr int kAboveChildFds = 10;

int remove(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// A program that ends before it read all its input must not end the test
// program with it: writes to its pipes fail instead (children get the
// default back).
const bool kWritesFailQuietly = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}();

void writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

std::string readAll(int fd) {
    std::string out;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return out;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

int wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// A pipe whose read end holds the pass phrases, one a line.
int passphrasePipe(const std::vector<std::string>& passphrases) {
    if (passphrases.empty()) {
        return -1;
    }
    int pass[2];
    if (::pipe(pass) != 0) {
        throw std::runtime_error("pipe");
    }
    std::string lines;
    for (const auto& p : passphrases) {
        lines += p + "\n";
    }
    writeAll(pass[1], lines);  // small: fits in the pipe
    ::close(pass[1]);
    return pass[0];
}

// A copy of the built pgp in a directory that every user can enter, removed
// when the test program ends: the build may lie under a home that only its
// owner can enter, and some runs are another user's.
class SharedPgpCopy {
  public:
    SharedPgpCopy() : dir_(makeTempDir("pgpbin-")) {
        ::chmod(dir_.c_str(), 0755);
        writeFile(path(), readFile(harness::builtProgramsDir() + "/pgp"));
        ::chmod(path().c_str(), 0755);
    }
    ~SharedPgpCopy() { removeTree(dir_); }
    std::string path() const { return dir_ + "/pgp"; }

  private:
    std::string dir_;
};

// The pgp that a run as `uid` starts.
std::string pgpProgramFor(uid_t uid) {
    if (uid == 0) {
        return harness::builtProgramsDir() + "/pgp";
    }
    static const SharedPgpCopy copy;
    return copy.path();
}

// In the child: the environment and user of the run, then exec `program`.
[[noreturn]] void execPgp(const std::string& program, const std::string& cwd,
                          const std::vector<std::string>& args, const PgpOptions& options,
                          int passFd) {
    ::signal(SIGPIPE, SIG_DFL);
    if (::chdir(cwd.c_str()) != 0) {
        ::_exit(126);
    }
    // The key directory is the current one, as the shell sets it; a test of
    // the default puts its own PGPPATH in `options.env`.
    ::setenv("PGPPATH", cwd.c_str(), 1);
    ::unsetenv("PGPPASS");
    ::unsetenv("PGPPASSFD");
    if (passFd >= 0) {
        ::dup2(passFd, 3);
        ::setenv("PGPPASSFD", "3", 1);
    }
    if (!options.standardOutput.empty()) {
        int out = ::open(options.standardOutput.c_str(), O_WRONLY);
        if (out < 0 || ::dup2(out, 1) < 0) {
            ::_exit(124);
        }
    }
    ::closefrom(4);
    for (const auto& e : options.env) {
        ::putenv(const_cast<char*>(e.c_str()));
    }
    if (options.uid != 0) {
        ::setgroups(0, nullptr);
        if (::setgid(options.uid) != 0 || ::setuid(options.uid) != 0) {
            ::_exit(125);
        }
    }
    std::vector<std::string> argv = options.runUnder;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    auto a = argvOf(argv);
    ::execvp(a[0], a.data());
    ::_exit(127);
}

void snapshotInto(const std::string& dir, const std::string& prefix, std::string& out) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string path = dir + "/" + name;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        out += prefix + name + " mode " + std::to_string(st.st_mode & 07777);
        if (S_ISDIR(st.st_mode)) {
            out += " dir\n";
            snapshotInto(path, prefix + name + "/", out);
        } else {
            out += " " + std::to_string(std::hash<std::string>{}(readFile(path))) + "\n";
        }
    }
}

// The end of a temporary directory's name: this process's id, then the
// letters mkdtemp fills in, so that a later run can tell whose it is.
std::string ownedName() {
    return std::to_string(::getpid()) + "-XXXXXX";
}

}  // namespace

std::string makeTempDir(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + ownedName();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return name.data();
}

std::string makeDiskTempDir(const std::string& prefix) {
    for (const char* base : {"/tmp/", "/var/tmp/"}) {
        std::string pattern = base + prefix + ownedName();
        if (::mkdtemp(pattern.data()) == nullptr) {
            continue;
        }
        struct statfs fs {};
        if (::statfs(pattern.c_str(), &fs) == 0 && fs.f_type != TMPFS_MAGIC &&
            fs.f_type != RAMFS_MAGIC) {
            return pattern;
        }
        ::rmdir(pattern.c_str());
    }
    return "";
}

void removeTree(const std::string& path) {
    ::nftw(path.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

void copyTree(const std::string& from, const std::string& to) {
    pid_t pid = ::fork();
    if (pid == 0) {
        std::string src = from + "/.";
        ::execlp("cp", "cp", "-a", src.c_str(), to.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    wait(pid);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::string snapshot(const std::string& dir) {
    std::string out;
    snapshotInto(dir, "", out);
    return out;
}

LivePgp::LivePgp(const std::string& cwd, const std::vector<std::string>& args,
                 const PgpOptions& options) {
    const std::string program = pgpProgramFor(options.uid);
    int passFd = passphrasePipe(options.passphrases);
    winsize size{25, 80, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        execPgp(program, cwd, args, options, passFd);
    }
    if (passFd >= 0) {
        ::close(passFd);
    }
    if (pid_ < 0) {
        throw std::runtime_error("forkpty");
    }
}

void LivePgp::signal(int sig) const {
    ::kill(pid_, sig);
}

LivePgp::~LivePgp() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait(pid_);
    }
    if (master_ >= 0) {
        ::close(master_);
    }
}

// The output ends with EIO once the child has gone; false then, or when
// nothing came for a long while.
bool LivePgp::readSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool LivePgp::waitFor(const std::string& text, int times) {
    auto shown = [&] {
        int n = 0;
        for (size_t at = output_.find(text); at != std::string::npos;
             at = output_.find(text, at + text.size())) {
            ++n;
        }
        return n;
    };
    while (shown() < times) {
        if (!readSome(kPatienceMs)) {
            return false;
        }
    }
    return true;
}

void LivePgp::type(const std::string& text) {
    writeAll(master_, text);
}

bool LivePgp::echoOn() const {
    termios t{};
    return ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

Outcome LivePgp::finish() {
    while (true) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, kPatienceMs) <= 0) {
            ::kill(pid_, SIGKILL);
            output_ += "\n[pgp stopped: it waited for input]";
            break;
        }
        if (!readSome(0)) {
            break;
        }
    }
    Outcome run;
    run.exitCode = wait(pid_);
    pid_ = -1;
    run.output = output_;
    return run;
}

Outcome runPgp(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& answers, const PgpOptions& options) {
    LivePgp pgp(cwd, args, options);
    pgp.type(answers);
    return pgp.finish();
}

Outcome runPgp(const std::string& cwd, const std::vector<std::string>& args,
               const std::string& answers, const std::vector<std::string>& passphrases) {
    PgpOptions options;
    options.passphrases = passphrases;
    return runPgp(cwd, args, answers, options);
}

namespace {

// The files a run without a terminal reads and writes in place of one.
struct StandardFiles {
    std::string in, out, err;
};

// pgp in a session of its own, with no terminal (every question takes its
// safe answer), its standard descriptors on `files`; its exit code.
int runWithoutTerminal(const std::string& cwd, const std::vector<std::string>& args,
                       const PgpOptions& options, const StandardFiles& files) {
    const std::string program = pgpProgramFor(options.uid);
    int passFd = passphrasePipe(options.passphrases);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int in = ::open(files.in.c_str(), O_RDONLY);
        int out = ::open(files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        execPgp(program, cwd, args, options, passFd);
    }
    if (passFd >= 0) {
        ::close(passFd);
    }
    return wait(pid);
}

}  // namespace

FilterOutcome runPgpFilter(const std::string& cwd, const std::vector<std::string>& args,
                           const std::string& input, const std::vector<std::string>& passphrases) {
    std::string scratch = makeTempDir("pgpf-");
    writeFile(scratch + "/in", input);
    PgpOptions options;
    options.passphrases = passphrases;
    FilterOutcome run;
    run.exitCode = runWithoutTerminal(cwd, args, options,
                                      {scratch + "/in", scratch + "/out", scratch + "/err"});
    run.output = readFile(scratch + "/out");
    run.terminal = readFile(scratch + "/err");
    removeTree(scratch);
    return run;
}

namespace {

// The peak that peak_memory wrote; the largest number when it wrote none, so
// that a run not measured is never taken for a small one.
long peakReported(const std::string& path) {
    const std::string text = readFile(path);
    char* end = nullptr;
    long kib = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\n' && kib > 0 ? kib : std::numeric_limits<long>::max();
}

}  // namespace

MeasuredOutcome runPgpMeasured(const std::string& cwd, const std::vector<std::string>& args,
                               const std::string& input, const std::string& output,
                               const std::vector<std::string>& passphrases) {
    std::string scratch = makeTempDir("pgpm-");
    PgpOptions options;
    options.passphrases = passphrases;
    // pgp forked straight from this process would have this process's pages
    // counted in its peak; the small launcher forks it and reports its own.
    options.runUnder = {harness::builtProgramsDir() + "/peak_memory", scratch + "/peak"};
    MeasuredOutcome run;
    run.exitCode = runWithoutTerminal(cwd, args, options, {input, output, scratch + "/err"});
    run.peakKib = peakReported(scratch + "/peak");
    run.terminal = readFile(scratch + "/err");
    removeTree(scratch);
    return run;
}

Outcome runGpg(const std::string& gpgHome, const std::vector<std::string>& args,
               const std::string& input, const std::string& passphrase) {
    int in[2], out[2], pass[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(pass) != 0) {
        throw std::runtime_error("pipe");
    }
    std::vector<std::string> argv{"gpg",   "--homedir", gpgHome,           "--batch",
                                  "--yes", "--no-tty",  "--pinentry-mode", "loopback"};
    if (!passphrase.empty()) {
        argv.insert(argv.end(), {"--passphrase-fd", std::to_string(kGpgPassFd)});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = ::fork();
    if (pid == 0) {
        // The pipes' descriptors may be any of 3 to 5 themselves: each end
        // gpg needs is first moved above them, then put in place, and every
        // other descriptor closed, the parent's write end of standard input
        // with them (else gpg would wait for its end for ever).
        const int stdinEnd = ::fcntl(in[0], F_DUPFD, kAboveChildFds);
        const int outEnd = ::fcntl(out[1], F_DUPFD, kAboveChildFds);
        const int passEnd = ::fcntl(pass[0], F_DUPFD, kAboveChildFds);
        if (stdinEnd < 0 || outEnd < 0 || passEnd < 0 || ::dup2(stdinEnd, 0) < 0 ||
            ::dup2(outEnd, 1) < 0 || ::dup2(outEnd, 2) < 0 || ::dup2(passEnd, kGpgPassFd) < 0) {
            ::_exit(126);
        }
        for (int fd = 3; fd < kGpgPassFd; ++fd) {
            ::close(fd);
        }
        ::closefrom(kGpgPassFd + 1);
        ::setenv("GNUPGHOME", gpgHome.c_str(), 1);
        ::signal(SIGPIPE, SIG_DFL);
        auto a = argvOf(argv);
        ::execvp("gpg", a.data());
        ::_exit(127);
    }
    ::close(in[0]), ::close(out[1]), ::close(pass[0]);
    writeAll(pass[1], passphrase + "\n");
    ::close(pass[1]);
    writeAll(in[1], input);
    ::close(in[1]);
    Outcome run;
    run.output = readAll(out[0]);
    ::close(out[0]);
    run.exitCode = wait(pid);
    return run;
}

std::vector<std::string> keyDirArgs(const std::string& keyDir) {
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

void stopAgent(const std::string& gpgHome) {
    // The agent, then the directory GnuPG made for its sockets below
    // /run/user/UID/gnupg/ when there is one.
    for (const char* what : {"--kill", "--remove-socketdir"}) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1), ::dup2(null, 2);
            const char* kill = std::strcmp(what, "--kill") == 0 ? "gpg-agent" : nullptr;
            ::execlp("gpgconf", "gpgconf", "--homedir", gpgHome.c_str(), what, kill,
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        wait(pid);
    }
}

std::vector<std::string> agentsUnder(const std::string& dir) {
    std::vector<std::string> found;
    DIR* d = ::opendir("/proc");
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        std::string pid = e->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string line;
        std::getline(std::ifstream("/proc/" + pid + "/stat"), line);
        size_t close = line.rfind(')');
        if (line.find("(gpg-agent)") == std::string::npos || close == std::string::npos ||
            line.substr(close + 2, 1) == "Z") {
            continue;
        }
        std::string cmdline;
        std::getline(std::ifstream("/proc/" + pid + "/cmdline"), cmdline, '\x01');
        if (cmdline.find(dir + "/") != std::string::npos) {
            found.push_back(pid + ": " + cmdline);
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return found;
}

std::vector<std::string> liveAgents() {
    if (const auto* user = harness::loginUser()) {
        // The login user is shared by the tests of this program that run at
        // the same time; a GnuPG home of a test's own (made as /tmp/pgpg*-)
        // is the user's, served by an agent that gpg starts and the test
        // ends, alive while that test runs. Only the others are pgp's.
        std::vector<std::string> found = harness::agentsOfUser(user->uid);
        std::erase_if(found, [](const std::string& agent) {
            return agent.find(" --homedir /tmp/pgpg") != std::string::npos;
        });
        return found;
    }
    std::vector<std::string> found;
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        const char* dir = std::getenv(name);
        if (dir != nullptr && *dir == '/') {
            auto under = agentsUnder(dir);
            found.insert(found.end(), under.begin(), under.end());
        }
    }
    return found;
}

bool runtimeInMemory() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    struct statfs fs {};
    return dir != nullptr && ::statfs(dir, &fs) == 0 &&
           (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

std::string keptHomesRoot() {
    if (runtimeInMemory()) {
        return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tambrilo-pgp";
    }
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/tambrilo-pgp-" +
           std::to_string(::geteuid());
}

std::string keptHomeOf(const std::string& keyDir) {
    std::string root = keptHomesRoot(), found;
    DIR* d = ::opendir(root.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        std::string home = root + "/" + e->d_name;
        if (readFile(home + "/tambrilo-state").find("\ndir " + keyDir + "\n") !=
            std::string::npos) {
            found = home;
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return found;
}

namespace {
std::vector<std::string>* gSecretCopies = nullptr;
int noteSecretCopy(const char* path, const struct stat*, int type, struct FTW*) {
    std::string p = path;
    if (type == FTW_F && (p.find("/private-keys-v1.d/") != std::string::npos ||
                          p.find("/openpgp-revocs.d/") != std::string::npos)) {
        gSecretCopies->push_back(p);
    }
    return 0;
}
}  // namespace

std::vector<std::string> commandHomesIn(const std::string& dir) {
    std::vector<std::string> found;
    DIR* d = ::opendir(dir.c_str());
    while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
        std::string name = e->d_name;
        if (name.rfind("pgp-", 0) == 0 && name.size() > 4 && std::isdigit(name[4]) != 0) {
            found.push_back(dir + "/" + name);
        }
    }
    if (d != nullptr) {
        ::closedir(d);
    }
    return found;
}

void removePgpPlace(const std::string& place) {
    std::string uid = std::to_string(::geteuid());
    for (const auto& root : {place + "/tambrilo-pgp", place + "/tambrilo-pgp-" + uid}) {
        DIR* d = ::opendir(root.c_str());
        while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
            if (e->d_name[0] != '.') {
                stopAgent(root + "/" + e->d_name);
            }
        }
        if (d != nullptr) {
            ::closedir(d);
        }
    }
    removeTree(place);
}

std::vector<std::string> secretCopiesUnder(const std::string& dir) {
    std::vector<std::string> found;
    gSecretCopies = &found;
    ::nftw(dir.c_str(), noteSecretCopy, 16, FTW_PHYS);
    gSecretCopies = nullptr;
    return found;
}

uid_t unprivilegedUser() {
    return ::geteuid() == 0 ? kNobody : 0;
}

namespace {
uid_t gOwner = 0;
int chown(const char* path, const struct stat*, int, struct FTW*) {
    return ::lchown(path, gOwner, gOwner);
}
}  // namespace

void giveTo(const std::string& path, uid_t uid) {
    if (uid == 0) {
        return;
    }
    gOwner = uid;
    ::nftw(path.c_str(), chown, 16, FTW_PHYS);
}

}  // namespace pgptest
