// Our pgp against bare gpg doing the same work: encrypt and decrypt a 1 MB
// and a 100 MB file, and list a keyring of 1000 keys. Prints the median of
// three runs of each and the ratio. Both run as they would from one command to
// the next: gpg with its home and its agent left running, our pgp with the
// GnuPG home it keeps for the key directory (and no agent between commands).

#include <fcntl.h>
#include <ftw.h>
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

// The key directory (PGPPATH) and the HOME the benchmark runs with, which
// is also bare gpg's home.
std::string keyDir, homeDir;

int removeInTree(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

// Runs a program with standard output and error to /dev/null; the exit code.
int run(const std::vector<std::string>& args, const std::string& input = "") {
    int in[2];
    if (::pipe(in) != 0) {
        return -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(keyDir.c_str());
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(in[0], 0), ::dup2(null, 1), ::dup2(null, 2);
        ::close(in[1]);
        ::setsid();  // no terminal: every question takes its safe answer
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
    std::vector<std::string> all{"gpg",
                                 "--homedir",
                                 homeDir,
                                 "--batch",
                                 "--yes",
                                 "--no-default-keyring",
                                 "--keyring",
                                 "gnupg-ring:" + keyDir + "/pubring.pgp",
                                 "--trustdb-name",
                                 keyDir + "/trustdb.gpg"};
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

double median(const std::vector<std::string>& args, const std::vector<std::string>& cleanup) {
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        for (const auto& f : cleanup) {
            ::unlink((keyDir + "/" + f).c_str());
        }
        times.push_back(seconds(args));
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

void compare(const char* what, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs, const std::vector<std::string>& cleanup) {
    double a = median(ours, cleanup), b = median(theirs, cleanup);
    std::printf("%-28s pgp %8.3f s   gpg %8.3f s   ratio %5.2f\n", what, a, b, a / b);
    std::fflush(stdout);
}

// Bytes from a seeded generator: as little compressible as ciphertext, and
// the same at every run.
void makeFile(const std::string& name, size_t bytes) {
    std::ofstream out(keyDir + "/" + name, std::ios::binary);
    std::mt19937_64 random(20261223);
    std::string block(1 << 20, '\0');
    for (size_t done = 0; done < bytes; done += block.size()) {
        for (size_t i = 0; i < block.size(); i += 8) {
            uint64_t v = random();
            std::memcpy(&block[i], &v, 8);
        }
        out << block;
    }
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
    char dir[] = "/tmp/pgpb-XXXXXX";
    char home[] = "/tmp/pgph-XXXXXX";
    // A runtime directory in memory, as a login's is (pgp keeps its GnuPG
    // home there; one on disk counts as none); /tmp where there is no /dev/shm.
    char runtime[] = "/dev/shm/pgpr-XXXXXX";
    char fallback[] = "/tmp/pgpr-XXXXXX";
    keyDir = ::mkdtemp(dir);
    homeDir = ::mkdtemp(home);
    const char* made = ::mkdtemp(runtime);
    std::string kept = made != nullptr ? made : ::mkdtemp(fallback);
    ::setenv("HOME", homeDir.c_str(), 1);
    ::setenv("PGPPATH", keyDir.c_str(), 1);        // the key directory
    ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);  // where pgp keeps its GnuPG home
    std::string pgp = std::string(TAMBRILO_BIN_DIR) + "/pgp";
    std::string params =
        "Key-Type: eddsa\nKey-Curve: ed25519\nSubkey-Type: ecdh\nSubkey-Curve: cv25519\n"
        "Name-Real: Bench Owner <owner@example.org>\nExpire-Date: 0\n%no-protection\n%commit\n";
    run(gpg({"--gen-key"}), params);
    run({"sh", "-c",
         "gpg --homedir " + homeDir + " --batch --no-default-keyring --keyring gnupg-ring:" +
             keyDir + "/pubring.pgp --export-secret-keys > " + keyDir + "/secring.pgp"});
    makeFile("small.dat", 1 << 20);
    makeFile("large.dat", 100u << 20);
    std::printf("Our pgp against bare gpg (median of 3 runs)\n");
    for (const char* name : {"small", "large"}) {
        std::string plain = std::string(name) + ".dat", cipher = std::string(name) + ".pgp";
        std::string label = std::string(name == std::string("small") ? "1 MB" : "100 MB");
        compare((label + " encrypt").c_str(), {pgp, "-e", plain, "owner"},
                gpg({"--always-trust", "-e", "-r", "owner@example.org", "-o", cipher, plain}),
                {cipher});
        compare((label + " decrypt").c_str(), {pgp, cipher, "-o", "out.dat"},
                gpg({"-d", "-o", "out.dat", cipher}), {"out.dat"});
    }
    std::printf("making 1000 keys...\n");
    std::fflush(stdout);
    run(gpg({"--gen-key"}), keyParams(999));
    compare("list 1000 keys", {pgp, "-kv"}, gpg({"--with-colons", "--list-keys"}), {});
    run({"gpgconf", "--homedir", homeDir, "--kill", "gpg-agent"});
    ::nftw(keyDir.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
    ::nftw(homeDir.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
    ::nftw(kept.c_str(), removeInTree, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
