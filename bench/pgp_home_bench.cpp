// Our pgp against bare gpg on the same GnuPG home, with the home's agent
// running for both: encrypt and decrypt a 1 MB file, and list a home of
// 1000 keys. pgp runs gpg on the home itself, so it should cost what gpg
// costs. Prints the median of the runs of each (5, or PGP_BENCH_RUNS), after
// one run of each that is not counted, and the ratio.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pgp_bench_support.h"

namespace {

using pgp_bench::Command;

// The GnuPG home (PGPPATH, and bare gpg's --homedir) and the directory the
// files are in.
std::string gnupgHome, workDir;

// Runs a program in the work directory; the exit code.
int run(const Command& args, const std::string& input = "") {
    return pgp_bench::run(workDir, args, input);
}

Command gpg(const Command& args) {
    Command all{"gpg", "--homedir", gnupgHome, "--batch", "--yes"};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

double seconds(const Command& args) {
    return pgp_bench::seconds(workDir, args);
}

// The runs of the two alternate, so that a change in the machine's load
// falls on both alike.
void compare(const char* what, const Command& ours, const Command& theirs,
             const std::string& output) {
    auto once = [&](const Command& args) {
        ::unlink((workDir + "/" + output).c_str());
        return seconds(args);
    };
    once(ours);
    once(theirs);
    std::vector<double> a, b;
    for (int i = 0; i < pgp_bench::runsWanted(); ++i) {
        a.push_back(once(ours));
        b.push_back(once(theirs));
    }
    double x = pgp_bench::median(a), y = pgp_bench::median(b);
    std::printf("%-20s pgp %8.4f s   gpg %8.4f s   ratio %5.2f\n", what, x, y, x / y);
    std::fflush(stdout);
}

void makeFile(const std::string& name, size_t bytes) {
    pgp_bench::makeFile(workDir + "/" + name, bytes, 20261226);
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
    std::printf("Our pgp against bare gpg on one GnuPG home (median of %d runs)\n",
                pgp_bench::runsWanted());
    compare("1 MB encrypt", {pgp, "-e", "small.dat", "owner", "-o", "mine.pgp"},
            gpg({"-e", "-r", "owner@example.org", "-o", "mine.pgp", "small.dat"}), "mine.pgp");
    compare("1 MB decrypt", {pgp, "small.pgp", "-o", "out.dat"},
            gpg({"-d", "-o", "out.dat", "small.pgp"}), "out.dat");
    std::printf("making 1000 keys...\n");
    std::fflush(stdout);
    run(gpg({"--gen-key"}), pgp_bench::keyParams(999));
    compare("list 1000 keys", {pgp, "-kv"}, gpg({"--with-colons", "--list-keys"}), "");
    run({"gpgconf", "--homedir", gnupgHome, "--kill", "gpg-agent"});
    pgp_bench::removeTree(gnupgHome);
    pgp_bench::removeTree(workDir);
    return 0;
}
