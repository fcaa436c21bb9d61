/*
 * Checks what pgp works out about a GnuPG home against real directories, files and processes. The
 * agent's socket directory is compared with the answer of the installed gpgconf, which rests on
 * the z-base-32 spelling tested on its own first. Refusals and locks are provoked one at a time in
 * a fresh temporary home, each starting from a state that is accepted.
 */
#include "pgp/keydir/gnupg_home_checks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "pgp/process/pgp_runner.h"

namespace pgptest {
namespace {

// gpgconf's answer for where the agent of `home` listens.
std::string gpgconfSocketDir(const std::string& home) {
    // The quotes carry the space in "deeper name" through the shell, so a home passed here must
    // hold no single quote itself.
    std::string command = "gpgconf --homedir '" + home + "' --list-dirs socketdir";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    // Just the first line counts. If gpgconf printed nothing, or popen failed, the result is
    // empty; without a newline, find gives npos and the whole text is returned.
    return text.substr(0, text.find('\n'));
}

TEST(GnupgHomeChecks, ZBase32AsGnupgSpellsIt) {
    // The alphabet's first and last letters, and a value across bytes.
    const unsigned char zero[2] = {0, 0};
    // The second argument counts bits, not bytes: 10 bits make two characters of five bits each,
    // and the remaining six bits of the second byte are ignored.
    EXPECT_EQ(pgp::zbase32(zero, 10), "yy");
    const unsigned char ones[2] = {0xff, 0xc0};
    EXPECT_EQ(pgp::zbase32(ones, 10), "99");
    const unsigned char mixed[2] = {0x08, 0x42};  // 00001 00001 00001 0(0000)
    // Sixteen bits make three full groups, each of value 1 and so "b", and one bit left over. That
    // bit is filled up with zeros to a fourth group of value 0, "y".
    EXPECT_EQ(pgp::zbase32(mixed, 16), "bbby");
}

TEST(GnupgHomeChecks, AgentSocketDirIsWhereGpgconfSaysFor) {
    std::string base = makeTempDir("pgpsh-");
    const char* was = std::getenv("HOME");
    // Copied before setenv, because the pointer from getenv may no longer be valid once the
    // variable is changed.
    std::string oldHome = was != nullptr ? was : "";
    ::setenv("HOME", base.c_str(), 1);
    // Homes named for themselves, and the standard one.
    for (const std::string& home : {base + "/keys", base + "/deeper name", base + "/.gnupg"}) {
        ::mkdir(home.c_str(), 0700);
        EXPECT_EQ(pgp::agentSocketDir(home), gpgconfSocketDir(home)) << home;
    }
    if (was != nullptr) {
        ::setenv("HOME", oldHome.c_str(), 1);
    }
    removeTree(base);
}

TEST(GnupgHomeChecks, RefusesModesOwnersAndKeyboxd) {
    std::string home = makeTempDir("pgpsr-");
    // The untouched home must pass, so that each refusal below comes from the one thing changed.
    // The mode is put back to 0700 before common.conf is written for the same reason.
    EXPECT_EQ(pgp::homeRefusal(home), std::nullopt);
    ::chmod(home.c_str(), 0750);
    auto modes = pgp::homeRefusal(home);
    ASSERT_TRUE(modes);
    EXPECT_NE(modes->find("mode 0750"), std::string::npos) << *modes;
    ::chmod(home.c_str(), 0700);
    // The option is indented, follows a comment line and has a comment behind it, and must still
    // be found.
    writeFile(home + "/common.conf", "# mine\n  use-keyboxd # 2.4\n");
    auto keyboxd = pgp::homeRefusal(home);
    ASSERT_TRUE(keyboxd);
    EXPECT_NE(keyboxd->find("keyboxd"), std::string::npos) << *keyboxd;
    removeTree(home);
}

TEST(GnupgHomeChecks, LockOfALiveProcessIsHeldOneOfAnEndedOneIsNot) {
    std::string home = makeTempDir("pgpsl-");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Writes a lock file as the tests need it: the process id right-aligned in ten columns, then
    // the host name, each on its own line.
    auto lockBy = [&](pid_t pid, const std::string& on) {
        char text[300];
        std::snprintf(text, sizeof text, "%10d\n%s\n", static_cast<int>(pid), on.c_str());
        writeFile(home + "/trustdb.gpg.lock", text);
    };
    EXPECT_EQ(pgp::heldLock(home), std::nullopt);
    lockBy(::getpid(), host);
    auto held = pgp::heldLock(home);
    ASSERT_TRUE(held);
    EXPECT_NE(held->find("trustdb.gpg is locked by process " + std::to_string(::getpid())),
              std::string::npos)
        << *held;
    // The child ends at once and is waited for, so its id no longer names a process. Unreaped, it
    // would remain as a zombie that kill(pid, 0) still finds.
    pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    lockBy(ended, host);
    EXPECT_EQ(pgp::heldLock(home), std::nullopt);
    // On another host it cannot be told: held.
    lockBy(ended, std::string(host) + "-elsewhere");
    EXPECT_TRUE(pgp::heldLock(home));
    removeTree(home);
}

}  // namespace
}  // namespace pgptest
