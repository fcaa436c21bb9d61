// A command that changes the public keyring, the secret keyring and the trust
// database changes all of them or none: a write that fails at any point (a
// full disk, injected with strace), or a kill at any moment, leaves the
// whole old set or the whole new set once the next command has run, and
// every file readable by gpg.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using AllOrNothing = KeyDirTest;

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Every key pair made so far is in both keyrings or in neither; gpg reads them all.
void expectConsistent(KeyDirTest& t, const std::string& dir, const std::string& gpgHome, int made,
                      const std::string& when) {
    std::string pub = readFile(dir + "/pubring.pgp"), sec = readFile(dir + "/secring.pgp");
    for (int i = 0; i < made; ++i) {
        std::string uid = "Carol " + std::to_string(i) + " <";
        EXPECT_EQ(has(pub, uid), has(sec, uid)) << when << ": key " << i;
    }
    for (const char* name : {"pubring.pgp", "secring.pgp"}) {
        EXPECT_EQ(runGpg(gpgHome, {"--list-packets", dir + "/" + name}).exitCode, 0)
            << when << ": " << name;
    }
    EXPECT_FALSE(exists(dir + "/.pgp-journal")) << when;
    EXPECT_FALSE(exists(dir + "/.secring.pgp.new")) << when;
    (void)t;
}

bool haveStrace() {
    return ::access("/usr/bin/strace", X_OK) == 0;
}

TEST_F(AllOrNothing, AFailedWriteAtAnyPointLeavesTheOldSetOrTheNew) {
    if (!haveStrace()) {
        GTEST_SKIP() << "strace is needed to make the writes fail";
    }
    const std::string log = dir + "/../strace-" + std::to_string(::getpid());
    int made = 0;
    for (const char* call : {"fsync", "rename"}) {
        for (int k = 1; k < 30; ++k) {
            PgpOptions options;
            options.passphrases = {"carol pass"};
            options.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot run under ptrace
            // pgp's own calls alone (gpg works in its home, not in the key directory)
            options.runUnder = {
                "strace",
                "-qq",
                "-o",
                log,
                "-e",
                std::string("trace=") + call,
                "-e",
                std::string("inject=") + call + ":error=ENOSPC:when=" + std::to_string(k)};
            std::string uid = "Carol " + std::to_string(made++) + " <c@example.org>";
            Outcome run = RunPgp(dir, {"-kg"}, "\n" + uid + "\n", options);
            bool injected = has(readFile(log), "INJECTED");
            std::string when = std::string(call) + " #" + std::to_string(k);
            RunPgp(dir, {"-kv"});  // the next command settles what is left
            expectConsistent(*this, dir, gpgHome, made, when);
            std::string pub = readFile(path("pubring.pgp"));
            if (run.exitCode == 0) {
                EXPECT_TRUE(has(pub, uid)) << when << run.output;
            }
            if (!injected) {
                break;
            }
        }
    }
    ::unlink(log.c_str());
}

// Ctrl-C that comes once the keyrings were replaced (at the removal of the
// journal) is told as it happened.
TEST_F(AllOrNothing, AnInterruptAfterTheChangeSaysTheChangeIsMade) {
    if (!haveStrace()) {
        GTEST_SKIP() << "strace is needed to time the interrupt";
    }
    if (::geteuid() != 0) {
        // -P names a path, which strace reads in pgp's memory: not dumpable,
        // pgp lets only root's tracer read it.
        GTEST_SKIP() << "strace finds the journal's removal in pgp only as root";
    }
    PgpOptions options;
    options.passphrases = {"carol pass"};
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    options.runUnder = {"strace", "-qq",
                        "-o",     "/dev/null",
                        "-P",     path(".pgp-journal"),
                        "-e",     "trace=unlink",
                        "-e",     "inject=unlink:signal=SIGINT"};
    Outcome run = RunPgp(dir, {"-kg"}, "\nCarol 0 <c@example.org>\n", options);
    EXPECT_EQ(run.exitCode, 130) << run.output;
    EXPECT_FALSE(has(run.output, "no file was changed")) << run.output;
    EXPECT_TRUE(has(run.output, "the keyrings were changed")) << run.output;
    for (const char* ring : {"pubring.pgp", "secring.pgp"}) {
        EXPECT_TRUE(has(readFile(path(ring)), "Carol 0 <")) << ring;
    }
}

TEST_F(AllOrNothing, AKillAtAnyMomentLeavesTheOldSetOrTheNew) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 500);
    constexpr int kKills = 20;
    for (int i = 0; i < kKills; ++i) {
        PgpOptions options;
        options.passphrases = {"carol pass"};
        {
            LivePgp pgp(dir, {"-kg"}, options);
            pgp.type("\nCarol " + std::to_string(i) + " <c@example.org>\n");
            ::usleep(static_cast<useconds_t>(pause(random)) * 1000);
            pgp.signal(SIGKILL);
            pgp.finish();
        }
        RunPgp(dir, {"-kv"});
        expectConsistent(*this, dir, gpgHome, i + 1, "kill " + std::to_string(i));
    }
    EXPECT_EQ(countOf(readFile(path("pubring.pgp")), "Carol"),
              countOf(readFile(path("secring.pgp")), "Carol"));
}

}  // namespace
}  // namespace pgptest
