// The sweep of what a killed test program left: its directories go, with the
// agents of the GnuPG homes in them; a running program's stay.

#include "pgp/process/leftover_sweep.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "pgp/process/pgp_runner.h"

namespace pgptest {
namespace {

// The id of a process that has ended.
pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A directory in `base` named as `owner`'s makeTempDir names them.
std::string dirOf(const std::string& base, pid_t owner, const std::string& prefix) {
    std::string pattern = base + "/" + prefix + std::to_string(owner) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return pattern;
}

bool agentRunsFor(const std::string& home) {
    const std::string arg = std::string(1, '\0') + home + std::string(1, '\0');
    for (const std::string& agent : agentsUnder("/tmp")) {
        if (agent.find(arg) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// True once no agent runs for `home`, within ten seconds: an agent told to
// end takes a moment to go.
bool agentEnds(const std::string& home) {
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        if (!agentRunsFor(home)) {
            return true;
        }
        ::usleep(100'000);
    }
    return false;
}

// A GnuPG home in `dir` (or `dir` itself) with its agent running.
std::string homeWithAgent(const std::string& home) {
    ::mkdir(home.c_str(), 0700);
    const std::string launch = "gpgconf --homedir '" + home + "' --launch gpg-agent";
    EXPECT_EQ(std::system(launch.c_str()), 0) << launch;
    return home;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(LeftoverSweep, EndsTheAgentsOfAKilledRunsHomesAndRemovesItsDirectories) {
    const pid_t ended = endedProcess();
    // The dead run's directories lie in a place of this test's own, where the
    // sweeps of test programs starting meanwhile do not reach them: a test's
    // own GnuPG home, and a directory pgp made its homes in.
    const std::string base = makeTempDir("pgpsweep-");
    const std::string ownHome = homeWithAgent(dirOf(base, ended, "pgpg-"));
    const std::string place = dirOf(base, ended, "pgptmp-");
    ::mkdir((place + "/tambrilo-pgp").c_str(), 0700);
    const std::string keptHome = homeWithAgent(place + "/tambrilo-pgp/home");
    const std::string running = homeWithAgent(makeTempDir("pgpg-"));
    ASSERT_TRUE(agentRunsFor(ownHome));
    ASSERT_TRUE(agentRunsFor(keptHome));
    ASSERT_TRUE(agentRunsFor(running));

    sweepDeadRunsLeftovers({base});

    for (const std::string& gone : {ownHome, place}) {
        EXPECT_FALSE(exists(gone)) << gone;
    }
    for (const std::string& home : {ownHome, keptHome}) {
        EXPECT_TRUE(agentEnds(home)) << home;
    }
    EXPECT_TRUE(exists(running));
    EXPECT_TRUE(agentRunsFor(running));
    stopAgent(running);
    removeTree(running);
    removeTree(base);
}

}  // namespace
}  // namespace pgptest
