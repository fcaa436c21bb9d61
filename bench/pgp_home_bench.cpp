// Our pgp against bare gpg on the same GnuPG home, with the home's agent
// running for both: encrypt and decrypt a 1 MB file, and list a home of
// 1000 keys. pgp runs gpg on the home itself, so it should cost what gpg
// costs. Prints the median of five runs of each and the ratio.

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;

// The GnuPG home (PGPPATH, and bare gpg's --homedir) and the directory the
// files are in.
std::string gnupgHome, workDir;

int removeInTree(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// Runs a program in the work directory with standard output and error to
// /dev/null and no terminal; the exit code.
int run(const std::vector<std::string>& args, const std::string& input = "") {
    int in[2];
    if (::pipe(in) != 0) {
        return -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workDir.c_str()) != 0) {
            ::_exit(126);
        }
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(in[0], 0), ::dup2(null, 1), ::dup2(null, 2);
        ::close(in[1]);
        ::setsid();
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
        return -1;
    }
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> gpg(std::vector<std::string> args) {
    std::vector<std::string> all{"gpg", "--homedir", gnupgHome, "--batch", "--yes"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

double seconds(const std::vector<std::string>& args) {
    auto start = std::chrono::steady_clock::now();
    int rc = run(args);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != 0) {
        std::fprintf(stderr, "failed (%d): %s %s\n", rc, args[0].c_str(), args[1].c_str());
    }
    return s;
}

// The runs of the two alternate, so that a change in the machine's load
// falls on both alike.
void compare(const char* what, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs, const std::string& output) {
    std::vector<double> a, b;
    for (int i = 0; i < kRuns; ++i) {
        ::unlink((workDir + "/" + output).c_str());
        a.push_back(seconds(ours));
        ::unlink((workDir + "/" + output).c_str());
        b.push_back(seconds(theirs));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    double x = a[kRuns / 2], y = b[kRuns / 2];
    std::printf("%-20s pgp %8.4f s   gpg %8.4f s   ratio %5.2f\n", what, x, y, x / y);
    std::fflush(stdout);
}

// Bytes from a seeded generator: as little compressible as ciphertext, and
// the same at every run.
void makeFile(const std::string& name, size_t bytes) {
    std::ofstream out(workDir + "/" + name, std::ios::binary);
    std::mt19937_64 random(20261226);
    std::string block(bytes, '\0');
    for (size_t i = 0; i + 8 <= block.size(); i += 8) {
        uint64_t v = random();
        std::memcpy(&block[i], &v, 8);
    }
    out << block;
}

std::string keyParams(int n) {
    std::string p;
    for (int i = 0; i < n; ++i) {
        p += "Key-Type: eddsa\nKey-Curve: ed25519\nName-Real: Bench User " + std::to_string(i) +
             "\nExpire-Date: 0\n%no-protection\n%commit\n";
    }
    return p;
}

}  // namespace

int main() {
    char home[] = "/tmp/pgpgh-XXXXXX";
    char work[] = "/tmp/pgpgw-XXXXXX";
    gnupgHome = ::mkdtemp(home);
    workDir = ::mkdtemp(work);
    ::setenv("PGPPATH", gnupgHome.c_str(), 1);
    std::string pgp = std::string(TAMBRILO_BIN_DIR) + "/pgp";
    run(gpg({"--gen-key"}),
        "Key-Type: eddsa\nKey-Curve: ed25519\nSubkey-Type: ecdh\nSubkey-Curve: cv25519\n"
        "Name-Real: Bench Owner <owner@example.org>\nExpire-Date: 0\n%no-protection\n%commit\n");
    makeFile("small.dat", 1 << 20);
    // The agent runs from here on, as on a desktop.
    run(gpg({"-e", "-r", "owner@example.org", "-o", "small.pgp", "small.dat"}));
    run(gpg({"-d", "-o", "warm.dat", "small.pgp"}));
    std::printf("Our pgp against bare gpg on one GnuPG home (median of %d runs)\n", kRuns);
    compare("1 MB encrypt", {pgp, "-e", "small.dat", "owner", "-o", "mine.pgp"},
            gpg({"-e", "-r", "owner@example.org", "-o", "mine.pgp", "small.dat"}), "mine.pgp");
    compare("1 MB decrypt", {pgp, "small.pgp", "-o", "out.dat"},
            gpg({"-d", "-o", "out.dat", "small.pgp"}), "out.dat");
    std::printf("making 1000 keys...\n");
    std::fflush(stdout);
    run(gpg({"--gen-key"}), keyParams(999));
    compare("list 1000 keys", {pgp, "-kv"}, gpg({"--with-colons", "--list-keys"}), "");
    run({"gpgconf", "--homedir", gnupgHome, "--kill", "gpg-agent"});
    ::nftw(gnupgHome.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
    ::nftw(workDir.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
