// pgp as a user on a login uses it, counted: keys brought over from GnuPG the
// README's way, then 100 mixed commands on a terminal (add a key, sign,
// encrypt, decrypt, change the pass phrase, Ctrl-C at a pass-phrase prompt).
// Prints the gpg-agents of the user alive after the commands, the copies of
// secret keys outside the key directory (in memory, in the runtime directory,
// and on disk), and whether encrypting to one's own key asked a question.
// It works in ~/.pgp and ~/login-check, which it makes afresh: run it as a
// user of its own (scripts/login-check.sh does, with a runtime directory and
// without). Usage: login_check_bench [PGP]

#include <fcntl.h>
#include <ftw.h>
#include <linux/magic.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "harness/login_user.h"

namespace {

constexpr int kCommands = 100;
constexpr int kPatienceMs = 60000;
const std::string kPass = "check pass", kNewPass = "check pass 2";

std::string gHome, gWork, gKeys, gPgp;

int removeOne(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

void removeTree(const std::string& path) {
    ::nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

struct Outcome {
    int exitCode = -1;
    std::string shown;
    bool asked = false;  // a yes-no question came that the step did not expect
};

// Starts `args` on a pseudo-terminal of its own; its master side goes into
// `master`.
pid_t startOnTerminal(const std::vector<std::string>& args,
                      const std::vector<std::string>& passphrases,
                      const std::vector<std::string>& env, int& master) {
    int pass[2] = {-1, -1};
    if (!passphrases.empty() && ::pipe(pass) == 0) {
        std::string lines;
        for (const auto& p : passphrases) {
            lines += p + "\n";
        }
        (void)!::write(pass[1], lines.data(), lines.size());
        ::close(pass[1]);
    }
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (::chdir(gWork.c_str()) != 0) {
            ::_exit(126);
        }
        ::unsetenv("PGPPASSFD");
        if (pass[0] >= 0) {
            ::dup2(pass[0], 3);
            ::setenv("PGPPASSFD", "3", 1);
        }
        ::closefrom(4);
        for (const auto& e : env) {
            ::putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pass[0] >= 0) {
        ::close(pass[0]);
    }
    return pid;
}

// Reads what `pid` shows until it ends or falls silent, answering its
// questions and interrupting it where asked.
Outcome watch(pid_t pid, int master, const std::string& typed, const std::string& interruptAt) {
    Outcome out;
    (void)!::write(master, typed.data(), typed.size());
    bool interrupted = false;
    size_t answered = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, kPatienceMs) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        out.shown.append(buffer, static_cast<size_t>(n));
        if (!interruptAt.empty() && !interrupted &&
            out.shown.find(interruptAt) != std::string::npos) {
            ::usleep(100000);
            (void)!::write(master, "\x03", 1);
            interrupted = true;
        }
        size_t question = out.shown.find("(y/N)", answered);
        if (question != std::string::npos && typed.empty()) {
            out.asked = true;
            answered = question + 1;
            (void)!::write(master, "n\r", 2);
        }
    }
    return out;
}

// A program on a pseudo-terminal of its own in the work directory: `typed`
// goes in at once, pass phrases (one a line) on descriptor 3 named by
// PGPPASSFD, and Ctrl-C when `interruptAt` is shown.
Outcome onTerminal(const std::vector<std::string>& args, const std::string& typed,
                   const std::vector<std::string>& passphrases, const std::string& interruptAt = "",
                   const std::vector<std::string>& env = {}) {
    int master = -1;
    pid_t pid = startOnTerminal(args, passphrases, env, master);
    Outcome out = watch(pid, master, typed, interruptAt);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

Outcome pgp(std::vector<std::string> args, const std::string& typed = "",
            const std::vector<std::string>& passphrases = {}, const std::string& interruptAt = "") {
    args.insert(args.begin(), gPgp);
    return onTerminal(args, typed, passphrases, interruptAt);
}

// gpg in the check's own GnuPG home, as the user would have used it before.
Outcome gpg(std::vector<std::string> args) {
    args.insert(args.begin(), {"gpg", "--homedir", gWork + "/gnupg", "--batch", "--pinentry-mode",
                               "loopback", "--passphrase", kPass});
    return onTerminal(args, "", {});
}

void gpgTo(const std::vector<std::string>& args, const std::string& file) {
    std::string command = "gpg --homedir '" + gWork + "/gnupg' --batch --pinentry-mode loopback" +
                          " --passphrase '" + kPass + "'";
    for (const auto& a : args) {
        command += " '" + a + "'";
    }
    command += " > '" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "login_check: %s failed\n", command.c_str());
        std::exit(2);
    }
}

// The user's gpg-agents alive (not defunct, not already on their way out).
std::vector<std::string> liveAgents() {
    return harness::agentsOfUser(::getuid());
}

struct Copies {
    std::vector<std::string> inMemory, onDisk;
};
Copies* gCopies = nullptr;

bool isInMemory(const char* path) {
    struct statfs fs {};
    return ::statfs(path, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

// GnuPG's copies of secret keys (its key files and revocation certificates)
// that belong to the user, outside the key directory and the check's own
// GnuPG home.
int noteCopy(const char* path, const struct stat* st, int type, struct FTW*) {
    std::string p = path;
    if (p.rfind(gKeys + "/", 0) == 0 || p.rfind(gWork + "/gnupg/", 0) == 0) {
        return 0;
    }
    if (type == FTW_F && st->st_uid == ::getuid() &&
        (p.find("/private-keys-v1.d/") != std::string::npos ||
         p.find("/openpgp-revocs.d/") != std::string::npos)) {
        (isInMemory(path) ? gCopies->inMemory : gCopies->onDisk).push_back(p);
    }
    return 0;
}

Copies secretCopies() {
    Copies copies;
    gCopies = &copies;
    std::vector<std::string> places = {gHome, "/tmp", "/var/tmp",
                                       "/run/user/" + std::to_string(::getuid())};
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        if (const char* dir = std::getenv(name)) {
            places.emplace_back(dir);
        }
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    for (const auto& place : places) {
        ::nftw(place.c_str(), noteCopy, 32, FTW_PHYS);
    }
    gCopies = nullptr;
    return copies;
}

std::string runtimeState() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = set != nullptr ? set : "/run/user/" + std::to_string(::getuid());
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        return "none";
    }
    return dir + (isInMemory(dir.c_str()) ? " (in memory)" : " (on disk)");
}

// The `i`th of the mixed commands: add, sign, encrypt, decrypt, change the
// pass phrase, Ctrl-C at the pass-phrase prompt; `wanted` says whether it
// ended as it should.
Outcome mixedCommand(int i, std::string& pass, std::string& other, bool& wanted) {
    Outcome out;
    wanted = true;
    switch (i % 6) {
        case 0:
            out = pgp({"-ka", "friend.asc"});
            break;
        case 1:
            out = pgp({"+force", "-sa", "letter.txt"}, "", {pass});
            break;
        case 2:
            out = pgp({"+force", "-e", "letter.txt", "check@example.org"});
            break;
        case 3:
            out = pgp({"+force", "letter.pgp", "-o", "back.txt"}, "", {pass});
            break;
        case 4:
            out = pgp({"-ke", "check@example.org"}, "n\ny\n", {pass, other});
            std::swap(pass, other);
            break;
        default:
            out = pgp({"+force", "letter.pgp", "-o", "back.txt"}, "", {}, "Enter pass phrase:");
            wanted = out.exitCode == 130;
            break;
    }
    return out;
}

// The user's keys in GnuPG, brought over the README's way; then encrypting
// to one's own key.
Outcome bringKeysOverFromGnuPG() {
    gpg({"--quick-gen-key", "Check User <check@example.org>", "default", "default", "0"});
    gpg({"--quick-gen-key", "Friend <friend@example.org>", "default", "default", "0"});
    ::mkdir(gKeys.c_str(), 0700);
    gpgTo({"--export", "check@example.org"}, gKeys + "/pubring.pgp");
    gpgTo({"--export-secret-keys", "check@example.org"}, gKeys + "/secring.pgp");
    gpgTo({"--armor", "--export", "friend@example.org"}, gWork + "/friend.asc");
    gpg({"--yes", "--delete-secret-and-public-keys", "friend@example.org"});
    for (const char* what : {"--kill gpg-agent", "--remove-socketdir"}) {
        std::string command =
            "gpgconf --homedir '" + gWork + "/gnupg' " + what + " > /dev/null 2>&1";
        (void)!std::system(command.c_str());
    }
    return pgp({"+force", "-e", "letter.txt", "check@example.org"});
}

}  // namespace

int main(int argc, char** argv) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') {
        std::fprintf(stderr, "login_check: HOME is not set\n");
        return 2;
    }
    gHome = home;
    gWork = gHome + "/login-check";
    gKeys = gHome + "/.pgp";
    gPgp = argc > 1 ? argv[1] : std::string(TAMBRILO_BIN_DIR) + "/pgp";
    ::unsetenv("PGPPATH");
    removeTree(gWork);
    removeTree(gKeys);
    ::mkdir(gWork.c_str(), 0700);
    ::mkdir((gWork + "/gnupg").c_str(), 0700);
    writeFile(gWork + "/letter.txt", "Dear friend,\nthe keys are under the mat.\n");

    Outcome own = bringKeysOverFromGnuPG();
    bool readmeRoute = own.exitCode == 0 && !own.asked;

    std::string pass = kPass, other = kNewPass;
    int withAgent = 0, failed = 0, asked = own.asked ? 1 : 0;
    for (int i = 0; i < kCommands; ++i) {
        bool wanted = true;
        Outcome out = mixedCommand(i, pass, other, wanted);
        if ((i % 6 != 5 && out.exitCode != 0) || !wanted) {
            ++failed;
            std::fprintf(stderr, "command %d failed (%d):\n%s\n", i, out.exitCode,
                         out.shown.c_str());
        }
        asked += out.asked ? 1 : 0;
        withAgent += liveAgents().empty() ? 0 : 1;
    }
    Copies copies = secretCopies();
    std::printf("runtime directory: %s\n", runtimeState().c_str());
    std::printf("README's way over from GnuPG, encrypting to one's own key: %s\n",
                readmeRoute ? "done without a question" : "FAILED or asked");
    std::printf("commands: %d, failed: %d, questions asked unexpectedly: %d\n", kCommands, failed,
                asked);
    std::printf("commands after which a gpg-agent of the user was alive: %d\n", withAgent);
    std::printf("gpg-agents alive after the commands: %zu\n", liveAgents().size());
    std::printf("copies of secret keys outside the key directory: %zu in memory, %zu on disk\n",
                copies.inMemory.size(), copies.onDisk.size());
    for (const auto& c : copies.onDisk) {
        std::printf("  on disk: %s\n", c.c_str());
    }
    bool good = readmeRoute && failed == 0 && asked == 0 && withAgent == 0 &&
                liveAgents().empty() && copies.onDisk.empty();
    return good ? 0 : 1;
}
