// A command that changes the public keyring, the secret keyring and the trust
// database changes all of them or none: a write that fails at any point (a
// full disk, injected with strace), or a kill at any moment, leaves the
// whole old set or the whole new set once the next command has run, and
// every file readable by gpg.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "harness/files_on_disk.h"
#include "pgp/process/key_dir_fixture.h"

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

// A secret key of Carol's, made by gpg without a pass phrase, in
// carol-secret.asc in the key directory.
void makeCarolSecretKey(const std::string& dir, const std::string& gpgHome) {
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Carol <carol@example.org>",
                               "ed25519", "default", "0"})
                  .exitCode,
              0);
    Outcome key = runGpg(gpgHome, {"--passphrase", "", "--armor", "--export-secret-keys", "carol"});
    ASSERT_EQ(key.exitCode, 0) << key.output;
    writeFile(dir + "/carol-secret.asc", key.output);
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
            Outcome run = runPgp(dir, {"-kg"}, "\n" + uid + "\n", options);
            bool injected = has(readFile(log), "INJECTED");
            std::string when = std::string(call) + " #" + std::to_string(k);
            runPgp(dir, {"-kv"});  // the next command settles what is left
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
    Outcome run = runPgp(dir, {"-kg"}, "\nCarol 0 <c@example.org>\n", options);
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
        runPgp(dir, {"-kv"});
        expectConsistent(*this, dir, gpgHome, i + 1, "kill " + std::to_string(i));
    }
    EXPECT_EQ(countOf(readFile(path("pubring.pgp")), "Carol"),
              countOf(readFile(path("secring.pgp")), "Carol"));
}

// A secret key whose public key or owner trust GnuPG cannot store in its
// home (a full disk there, injected with strace into gpg) is not added: the
// command fails, says nothing was added, and leaves the key directory as it
// was.
TEST_F(AllOrNothing, AnImportThatFailsInTheHomeAddsNothing) {
    if (!haveStrace()) {
        GTEST_SKIP() << "strace is needed to make the writes fail";
    }
    if (!runtimeInMemory()) {
        // Without a runtime directory in memory secret keys are imported in a
        // home of the command's own, whose name -P cannot know beforehand.
        GTEST_SKIP() << "the kept home takes secret keys only in a runtime directory in memory";
    }
    makeCarolSecretKey(dir, gpgHome);
    ASSERT_EQ(runPgp(dir, {"-kv"}).exitCode, 0);
    const std::string home = keptHome();
    ASSERT_FALSE(home.empty());
    const std::string log = dir + "/../strace-" + std::to_string(::getpid());
    struct Case {
        const char* what;
        const char* file;  // in the home
        const char* call;
    };
    const Case cases[] = {
        {"the public key", "pubring.pgp", "rename"},
        {"the owner trust", "trustdb.gpg", "write"},
    };
    for (const auto& c : cases) {
        std::string before = snapshot(dir);
        PgpOptions options;
        options.env = {"ASAN_OPTIONS=detect_leaks=0"};
        options.runUnder = {"strace",
                            "-f",
                            "-qq",
                            "-o",
                            log,
                            "-P",
                            home + "/" + c.file,
                            "-e",
                            std::string("trace=") + c.call,
                            "-e",
                            std::string("inject=") + c.call + ":error=ENOSPC"};
        Outcome run = runPgp(dir, {"-ka", "carol-secret.asc", "secring.pgp"}, "", options);
        EXPECT_TRUE(has(readFile(log), "INJECTED")) << c.what;
        EXPECT_NE(run.exitCode, 0) << c.what << run.output;
        EXPECT_FALSE(has(run.output, ": added.")) << c.what << run.output;
        EXPECT_EQ(snapshot(dir), before) << c.what;
        Outcome secret = runPgp(dir, {"-kv", "secring.pgp"});
        EXPECT_FALSE(has(secret.output, "Carol")) << c.what << secret.output;
    }
    ::unlink(log.c_str());
}

// A journal, or a file staged for one, that pgp cannot have left (damaged,
// too long, naming other files, a directory) is reported once, with where it
// was moved aside, and the keyrings are left as they were; the key directory
// goes on serving every command.
TEST_F(AllOrNothing, AJournalPgpCannotHaveLeftIsMovedAsideOnce) {
    const std::string journal = path(".pgp-journal");
    std::mt19937 random(7);
    std::string noise(600, '\0');
    for (auto& ch : noise) {
        ch = static_cast<char>(random());
    }
    std::string tooLong;
    while (tooLong.size() < 8192) {
        tooLong += "pubring.pgp\n";
    }
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"random bytes", [&] { writeFile(journal, noise); }},
        {"too long", [&] { writeFile(journal, tooLong); }},
        {"naming another file",
         [&] {
             writeFile(journal, "config.txt\n");
             writeFile(path(".config.txt.new"), "MyName = Mallory\n");
         }},
        {"a directory", [&] { ::mkdir(journal.c_str(), 0700); }},
        {"a directory under a staged name",
         [&] { ::mkdir(path(".secring.pgp.new").c_str(), 0700); }},
        {"a journal whose staged file is a directory",
         [&] {
             writeFile(journal, "pubring.pgp\nsecring.pgp\n");
             writeFile(path(".pubring.pgp.new"), "not a keyring");
             ::mkdir(path(".secring.pgp.new").c_str(), 0700);
         }},
    };
    int made = 0;
    for (const auto& c : cases) {
        c.plant();
        std::string uid = "Carol " + std::to_string(made++) + " <c@example.org>";
        Outcome run = runPgp(dir, {"-kg"}, "\n" + uid + "\n", {"carol pass"});
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
        EXPECT_TRUE(has(run.output, "moved aside to " + dir + "/.")) << c.what << run.output;
        for (const char* ring : {"pubring.pgp", "secring.pgp"}) {
            EXPECT_TRUE(has(readFile(path(ring)), uid)) << c.what << ": " << ring;
        }
        expectConsistent(*this, dir, gpgHome, made, c.what);
        EXPECT_FALSE(exists(path("config.txt"))) << c.what;
        Outcome next = runPgp(dir, {"-kv"});
        EXPECT_EQ(next.exitCode, 0) << c.what << next.output;
        EXPECT_FALSE(has(next.output, "moved aside")) << c.what << next.output;
        EXPECT_TRUE(has(next.output, uid)) << c.what << next.output;
        for (const auto& name : harness::namesIn(dir)) {
            if (has(name, ".damaged-") || name == ".config.txt.new") {
                removeTree(path(name));
            }
        }
    }
}

// A rename that fails once the journal is in place (injected with strace) is
// reported as the rename it is, and the change as kept for the next command,
// which completes it; the command does not say that nothing was added.
TEST_F(AllOrNothing, AFailedRenameIsToldAsAChangeTheNextCommandCompletes) {
    if (!haveStrace()) {
        GTEST_SKIP() << "strace is needed to make the rename fail";
    }
    if (::geteuid() != 0) {
        // -P names a path, which strace reads in pgp's memory: not dumpable,
        // pgp lets only root's tracer read it.
        GTEST_SKIP() << "strace finds the staged file's rename in pgp only as root";
    }
    makeCarolSecretKey(dir, gpgHome);
    PgpOptions options;
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    options.runUnder = {"strace", "-qq",
                        "-o",     "/dev/null",
                        "-P",     path(".secring.pgp.new"),
                        "-e",     "trace=rename",
                        "-e",     "inject=rename:error=ENOSPC"};
    Outcome run = runPgp(dir, {"-ka", "carol-secret.asc", "secring.pgp"}, "", options);
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_TRUE(has(run.output, "Cannot rename " + path(".secring.pgp.new") + " to " +
                                    path("secring.pgp") + ": No space left on device"))
        << run.output;
    EXPECT_TRUE(has(run.output, "the next pgp command in " + dir + " completes it")) << run.output;
    EXPECT_FALSE(has(run.output, "No key was added")) << run.output;
    EXPECT_FALSE(has(run.output, "no file was changed")) << run.output;

    Outcome next = runPgp(dir, {"-kv", "secring.pgp"});
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_TRUE(has(next.output, "Carol <carol@example.org>")) << next.output;
    EXPECT_TRUE(has(gpg({"--list-keys"}).output, "Carol <carol@example.org>"));
    EXPECT_FALSE(exists(path(".pgp-journal")));
    EXPECT_FALSE(exists(path(".secring.pgp.new")));
}

}  // namespace
}  // namespace pgptest
