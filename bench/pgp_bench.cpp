// Our pgp against bare gpg doing the same work: encrypt and decrypt a 1 MB
// and a 100 MB file, and list the keyring, first with a keyring of one key,
// then with one of 1000 keys. Ours and gpg's runs take turns, so that a load
// on the machine falls on both alike; each figure is the median of the runs
// (5, or PGP_BENCH_RUNS), after one run of each that is not counted. Both run
// as they would from one command to the next: gpg with its home and its agent
// left running, our pgp with the GnuPG home it keeps for the key directory
// (and no agent between commands).
//
// PGP_BENCH_RUNTIME says where pgp may keep that home:
//   own    (the default) a runtime directory of the benchmark's own in memory,
//          as a login has: the kept home holds the secret keys;
//   login  the runtime directory the environment names (XDG_RUNTIME_DIR), or
//          none when it names none: for a run as a login user;
//   none   no runtime directory: the secret keys are imported every time.
//
// PGP_BENCH_ONLY=TEXT runs only the comparisons whose name holds TEXT;
// PGP_BENCH_PGP=/PATH/pgp times that pgp (a copy that another user can run).

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pgp_bench_support.h"

namespace {

using pgp_bench::Command;
using pgp_bench::keyParams;
using pgp_bench::median;
using pgp_bench::removeTree;
using pgp_bench::runsWanted;

// The key directory (PGPPATH) and the HOME the benchmark runs with, which
// is also bare gpg's home.
std::string keyDir, homeDir;

// Runs a program in the key directory; the exit code.
int run(const Command& args, const std::string& input = "") {
    return pgp_bench::run(keyDir, args, input);
}

// gpg on `keyring` with the trust database of its home.
Command gpgOn(const std::string& keyring, const Command& args) {
    Command all{"gpg",       "--homedir",
                homeDir,     "--batch",
                "--yes",     "--no-default-keyring",
                "--keyring", "gnupg-ring:" + keyring};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// gpg making keys into the key directory's keyring.
Command gpgMaking(const Command& args) {
    return gpgOn(keyDir + "/pubring.pgp", args);
}

// Bare gpg as timed: on copies of its own of the keyring and the trust
// database, so that neither program finds the other's changes to them (the
// signature cache that one writes into a keyring, a trust database
// recomputed for other trust parameters) and does that work again each time.
Command gpg(const Command& args) {
    return gpgOn(homeDir + "/bare-pubring.pgp", args);
}

bool copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return static_cast<bool>(out);
}

// Both programs start from the same keyring and trust database.
void shareKeys() {
    copyFile(keyDir + "/pubring.pgp", homeDir + "/bare-pubring.pgp");
    copyFile(homeDir + "/trustdb.gpg", keyDir + "/trustdb.gpg");
    ::chmod((keyDir + "/trustdb.gpg").c_str(), 0600);
}

// One run's time in seconds, after the files `cleanup` (of the key
// directory, or absolute paths) were removed.
double seconds(const Command& args, const std::vector<std::string>& cleanup) {
    for (const auto& f : cleanup) {
        ::unlink((f[0] == '/' ? f : keyDir + "/" + f).c_str());
    }
    return pgp_bench::seconds(keyDir, args);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The home pgp keeps for the key directory: the one whose state names it,
// in the runtime directory or on disk. Empty when there is none.
std::string keptHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string disk = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    std::vector<std::string> roots{disk + "/tambrilo-pgp-" + std::to_string(::geteuid())};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        roots.push_back(std::string(runtime) + "/tambrilo-pgp");
    }
    for (const auto& root : roots) {
        DIR* d = ::opendir(root.c_str());
        while (dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
            std::string home = root + "/" + e->d_name;
            auto state = readFile(home + "/tambrilo-state");
            if (state && state->find("\ndir " + keyDir + "\n") != std::string::npos) {
                ::closedir(d);
                return home;
            }
        }
        if (d != nullptr) {
            ::closedir(d);
        }
    }
    return "";
}

struct Comparison {
    std::string what;
    Command ours, theirs;
    std::vector<std::string> cleanup;  // files each run makes anew
    // The listing that pgp keeps in its home is removed before each run, so
    // that pgp asks gpg for it as gpg is asked.
    bool withoutKeptListing = false;
};

// PGP_BENCH_ONLY, when set, names the comparisons that run: those whose
// name holds it ("decrypt", "1 MB").
bool chosen(const std::string& what) {
    const char* only = std::getenv("PGP_BENCH_ONLY");
    return only == nullptr || what.find(only) != std::string::npos;
}

// Ours and theirs in turns, each once first without counting it.
void compare(Comparison c, int runs) {
    if (!chosen(c.what)) {
        return;
    }
    seconds(c.ours, c.cleanup);
    seconds(c.theirs, c.cleanup);
    if (c.withoutKeptListing) {
        std::string home = keptHome();
        if (home.empty()) {
            std::fprintf(stderr, "pgp keeps no home for %s\n", keyDir.c_str());
        } else {
            c.cleanup.push_back(home + "/tambrilo-listing");
        }
    }
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(seconds(c.ours, c.cleanup));
        theirs.push_back(seconds(c.theirs, c.cleanup));
    }
    double a = median(ours), b = median(theirs);
    std::printf("  %-22s pgp %8.3f s   gpg %8.3f s   ratio %5.2f\n", c.what.c_str(), a, b, a / b);
    std::fflush(stdout);
}

// A file of the key directory, of bytes from a seeded generator.
void makeFile(const std::string& name, size_t bytes) {
    pgp_bench::makeFile(keyDir + "/" + name, bytes, 20261223);
}

// The owner's key pair: the one key of the small keyring, whose secret key
// is secring.pgp's.
void makeOwner() {
    std::string params =
        "Key-Type: eddsa\nKey-Curve: ed25519\nSubkey-Type: ecdh\nSubkey-Curve: cv25519\n"
        "Name-Real: Bench Owner <owner@example.org>\nExpire-Date: 0\n%no-protection\n%commit\n";
    run(gpgMaking({"--gen-key"}), params);
    run({"sh", "-c",
         "gpg --homedir " + homeDir + " --batch --no-default-keyring --keyring gnupg-ring:" +
             keyDir + "/pubring.pgp --export-secret-keys > " + keyDir + "/secring.pgp"});
}

void compareAll(const std::string& pgp, int keys, int runs) {
    std::printf("keyring of %d key%s\n", keys, keys == 1 ? "" : "s");
    for (const char* name : {"small", "large"}) {
        std::string plain = std::string(name) + ".dat", cipher = std::string(name) + ".pgp";
        std::string size = std::string(name) == "small" ? "1 MB" : "100 MB";
        compare({size + " encrypt",
                 {pgp, "-e", plain, "owner"},
                 gpg({"--always-trust", "-e", "-r", "owner@example.org", "-o", cipher, plain}),
                 {cipher}},
                runs);
        if (::access((keyDir + "/" + cipher).c_str(), F_OK) != 0) {
            // The encryption was not compared: gpg makes the message.
            run(gpg({"--always-trust", "-e", "-r", "owner@example.org", "-o", cipher, plain}));
        }
        compare({size + " decrypt",
                 {pgp, cipher, "-o", "out.dat"},
                 gpg({"-d", "-o", "out.dat", cipher}),
                 {"out.dat"}},
                runs);
    }
    Command list = gpg({"--with-colons", "--list-keys"});
    compare({"list keys", {pgp, "-kv"}, list, {}}, runs);
    compare({"list keys, asking gpg", {pgp, "-kv"}, list, {}, true}, runs);
}

// Where pgp may keep its home, as PGP_BENCH_RUNTIME says; the runtime
// directory the benchmark made (to be removed at the end), or empty.
std::string chooseRuntime() {
    const char* set = std::getenv("PGP_BENCH_RUNTIME");
    std::string mode = set != nullptr && *set != '\0' ? set : "own";
    if (mode == "none") {
        ::unsetenv("XDG_RUNTIME_DIR");
        std::printf("Without a runtime directory\n");
        return "";
    }
    if (mode == "login") {
        const char* given = std::getenv("XDG_RUNTIME_DIR");
        std::printf("Runtime directory of the login: %s\n", given != nullptr ? given : "none");
        return "";
    }
    // In memory, as a login's is (pgp keeps its GnuPG home there; one on
    // disk counts as none); /tmp where there is no /dev/shm.
    char runtime[] = "/dev/shm/pgpr-XXXXXX";
    char fallback[] = "/tmp/pgpr-XXXXXX";
    const char* made = ::mkdtemp(runtime);
    std::string kept = made != nullptr ? made : ::mkdtemp(fallback);
    ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
    std::printf("Runtime directory of its own: %s\n", kept.c_str());
    return kept;
}

}  // namespace

int main() {
    char dir[] = "/tmp/pgpb-XXXXXX";
    char home[] = "/tmp/pgph-XXXXXX";
    keyDir = ::mkdtemp(dir);
    homeDir = ::mkdtemp(home);
    ::setenv("HOME", homeDir.c_str(), 1);
    ::setenv("PGPPATH", keyDir.c_str(), 1);  // the key directory
    std::printf("Our pgp against bare gpg (median of %d runs, in turns)\n", runsWanted());
    std::string runtime = chooseRuntime();
    const char* given = std::getenv("PGP_BENCH_PGP");
    std::string pgp = given != nullptr && given[0] == '/' ? given : TAMBRILO_BIN_DIR "/pgp";
    makeOwner();
    shareKeys();
    makeFile("small.dat", 1 << 20);
    makeFile("large.dat", 100u << 20);
    compareAll(pgp, 1, runsWanted());
    std::printf("making 999 more keys...\n");
    std::fflush(stdout);
    run(gpgMaking({"--gen-key"}), keyParams(999));
    shareKeys();
    compareAll(pgp, 1000, runsWanted());
    run({"gpgconf", "--homedir", homeDir, "--kill", "gpg-agent"});
    removeTree(keyDir);
    removeTree(homeDir);
    if (!runtime.empty()) {
        removeTree(runtime);
    }
    return 0;
}
