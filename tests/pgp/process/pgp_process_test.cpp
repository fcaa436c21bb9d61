#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/terminal.h"
#include "pgp/process/pgp_runner.h"

// pgp as a process: its long options, and what it gives away about itself
// while it runs.

namespace {

using namespace pgptest;

struct Ran {
    int exitCode = -1;
    std::string out, err;
};

// `program ARGS` with PATH set to `path`, no terminal, in its own session.
Ran start(const std::string& program, const std::vector<std::string>& args,
          const std::string& path = "/usr/local/bin:/usr/bin:/bin") {
    std::string scratch = makeTempDir("pgpp-");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int null = ::open("/dev/null", O_RDONLY);
        int out = ::open((scratch + "/out").c_str(), O_WRONLY | O_CREAT, 0600);
        int err = ::open((scratch + "/err").c_str(), O_WRONLY | O_CREAT, 0600);
        ::dup2(null, 0), ::dup2(out, 1), ::dup2(err, 2);
        ::setenv("PATH", path.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran ran;
    ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = readFile(scratch + "/out");
    ran.err = readFile(scratch + "/err");
    removeTree(scratch);
    return ran;
}

const std::string kPgp = std::string(TAMBRILO_BIN_DIR) + "/pgp";

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(PgpLongOptions, VersionAndHelp) {
    Ran gpg = start("/usr/bin/env", {"gpg", "--version"});
    ASSERT_EQ(gpg.exitCode, 0);

    Ran version = start(kPgp, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out.rfind("pgp (Tambrilo) ", 0), 0u) << version.out;
    EXPECT_GT(firstLine(version.out).size(), std::string("pgp (Tambrilo) ").size());
    EXPECT_NE(version.out.find("\nGnuPG: " + firstLine(gpg.out) + "\n"), std::string::npos)
        << version.out;

    Ran noGpg = start(kPgp, {"--version"}, "/nonexistent");
    EXPECT_EQ(noGpg.exitCode, 1);
    EXPECT_EQ(firstLine(noGpg.out), firstLine(version.out));
    EXPECT_NE(noGpg.err.find("GnuPG (gpg) cannot be run"), std::string::npos) << noGpg.err;
}

// The usage asked for goes to standard output (to be paged: pgp --help |
// less) with success; the usage that answers a wrong command line goes to
// standard error with a failure.
TEST(PgpLongOptions, AskedUsageOnStandardOutputWrongOptionOnStandardError) {
    Ran help = start(kPgp, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("pgp --version"), std::string::npos) << help.out;
    for (const std::vector<std::string>& asked : {std::vector<std::string>{"-h"}, {}}) {
        Ran same = start(kPgp, asked);
        EXPECT_EQ(same.exitCode, 0) << asked.size();
        EXPECT_EQ(same.out, help.out) << asked.size();
        EXPECT_EQ(same.err, "") << asked.size();
    }
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"-q"}, {"-hx"}, {"+batchmode"}}) {
        Ran refused = start(kPgp, wrong);
        EXPECT_EQ(refused.exitCode, 2) << wrong[0];
        EXPECT_EQ(refused.out, "") << wrong[0];
        EXPECT_NE(refused.err.find(help.out), std::string::npos) << wrong[0] << ": " << refused.err;
    }
}

std::string procFile(pid_t pid, const std::string& name) {
    return readFile("/proc/" + std::to_string(pid) + "/" + name);
}

// While pgp waits at a question it leaves no core file and may not be read
// by another process of its user: its /proc files belong to root, not to
// the user it runs as. A core limit raised before it starts does not hold.
TEST(PgpProcess, LeavesNoCoreAndIsNotDumpable) {
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    rlimit raised{saved.rlim_max, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &raised), 0);

    std::string bin = makeTempDir("pgpbin-"), work = makeTempDir("pgpw-");
    ::chmod(bin.c_str(), 0755);
    writeFile(bin + "/pgp", readFile(kPgp));
    ::chmod((bin + "/pgp").c_str(), 0755);
    ASSERT_EQ(::chown(work.c_str(), user, user), 0);
    std::vector<std::string> args{"--reuid=" + std::to_string(user),
                                  "--regid=" + std::to_string(user), "--clear-groups", bin + "/pgp",
                                  "-kg"};
    harness::Options options;
    options.workingDir = work;
    if (const char* tmp = std::getenv("TMPDIR")) {  // where the leftovers are looked for
        options.env.push_back(std::string("TMPDIR=") + tmp);
    }
    {
        harness::Terminal pgp(::geteuid() == 0 ? "/usr/bin/setpriv" : bin + "/pgp",
                              ::geteuid() == 0 ? args : std::vector<std::string>{"-kg"}, options);
        ::setrlimit(RLIMIT_CORE, &saved);
        ASSERT_TRUE(pgp.waitForText("Choose 1, 2 or 3"));
        std::string status = procFile(pgp.pid(), "status");
        EXPECT_NE(status.find("\nUid:\t" + std::to_string(user) + "\t"), std::string::npos)
            << status;
        struct stat st {};
        ASSERT_EQ(::stat(("/proc/" + std::to_string(pgp.pid()) + "/mem").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << "pgp can be read by other processes of its user";
        std::string limits = procFile(pgp.pid(), "limits");
        EXPECT_NE(limits.find("Max core file size        0                    0"),
                  std::string::npos)
            << limits;
        pgp.ctrl('d');  // no answer: pgp ends its own way, leaving nothing
        EXPECT_TRUE(pgp.waitForExit());
    }
    removeTree(bin);
    removeTree(work);
}

}  // namespace

namespace {

// Keyring and trust files planted as a device or a FIFO are refused at once
// with a plain message: no endless read, no wait for a writer while the key
// directory is locked.
TEST(PgpPlantedFiles, AreRefusedWithAMessage) {
    struct Case {
        const char* name;
        bool fifo;  // else a symbolic link to /dev/zero
    } cases[] = {
        {"pubring.pgp", false}, {"pubring.pgp", true}, {"secring.pgp", false},
        {"trustdb.gpg", false}, {"trustdb.gpg", true},
    };
    for (const auto& c : cases) {
        std::string dir = makeTempDir("pgpk-");
        std::string planted = dir + "/" + c.name;
        ASSERT_EQ(
            c.fifo ? ::mkfifo(planted.c_str(), 0600) : ::symlink("/dev/zero", planted.c_str()), 0);
        Outcome run = runPgp(dir, {"-kv"});
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(std::string(c.name) + ": is not a regular file"),
                  std::string::npos)
            << c.name << ": " << run.output;
        removeTree(dir);
    }
}

}  // namespace
