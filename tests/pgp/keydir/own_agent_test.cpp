// The agent that pgp starts itself, seen through a stand-in gpg-agent on
// PATH: what it is handed (socket activation), how it is ended, and what is
// left of it.

#include "pgp/keydir/own_agent.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "os/unique_fd.h"

namespace pgp {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A directory of its own, with a stand-in gpg-agent first on PATH.
class OwnAgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/ownagent-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        ASSERT_EQ(::mkdir((dir + "/bin").c_str(), 0700), 0);
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        ::setenv("PATH", (dir + "/bin:" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // The stand-in runs `body` as a shell script.
    void agentScript(const std::string& body) const {
        const std::string file = dir + "/bin/gpg-agent";
        std::ofstream(file) << "#!/bin/sh\n" << body;
        ::chmod(file.c_str(), 0700);
    }
    std::string socketPath() const { return dir + "/S.gpg-agent"; }

    std::string dir, oldPath;
};

bool alive(pid_t pid) {
    return ::kill(pid, 0) == 0;
}

// A socket bound at `path`, listening or closed again (as a killed agent
// leaves its socket file).
os::UniqueFd bindAt(const std::string& path, bool listening) {
    os::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(fd.get(), 4) != 0)) {
        return {};
    }
    return fd;
}

// The agent gets the listening socket as descriptor 3, announced for its
// own process id, with its home; once ended it is reaped and its socket
// file is gone.
TEST_F(OwnAgentTest, IsHandedTheListeningSocketAndLeavesNothing) {
    agentScript("echo \"$LISTEN_FDS $LISTEN_PID $$ $GNUPGHOME $*\" > '" + dir +
                "/seen'\n"
                "readlink /proc/$$/fd/3 >> '" +
                dir +
                "/seen'\n"
                "exec sleep 30\n");
    OwnAgent agent;
    ASSERT_TRUE(agent.start(dir, dir));
    const pid_t pid = agent.pid();
    struct stat st {};
    ASSERT_EQ(::lstat(socketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    for (int i = 0; i < 500 && readAll(dir + "/seen").find('\n') == std::string::npos; ++i) {
        ::usleep(10000);
    }
    ::usleep(20000);
    const std::string p = std::to_string(pid);
    const std::string seen = readAll(dir + "/seen");
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "1 " + p + " " + p + " " + dir + " --homedir " +
                                                   dir +
                                                   " --supervised --disable-check-own-socket");
    EXPECT_NE(seen.find("\nsocket:["), std::string::npos) << seen;

    agent.end();  // SIGTERM ends it
    EXPECT_FALSE(agent.running());
    EXPECT_FALSE(alive(pid)) << "reaped";
    EXPECT_NE(::lstat(socketPath().c_str(), &st), 0) << "its socket file removed";
}

// An agent that will not end is killed after a while: never a hang.
TEST_F(OwnAgentTest, OneThatIgnoresTheRequestToEndIsKilled) {
    agentScript("trap '' TERM\nwhile :; do sleep 1; done\n");
    OwnAgent agent;
    ASSERT_TRUE(agent.start(dir, dir));
    const pid_t pid = agent.pid();
    ::usleep(100000);  // the trap is set
    const auto began = std::chrono::steady_clock::now();
    agent.end();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_FALSE(alive(pid));
}

// A socket file that nothing listens at (its agent was killed) is taken
// over; one that an agent serves is left to it, and nothing is started.
TEST_F(OwnAgentTest, TakesOverADeadSocketButNotALiveOne) {
    agentScript("exec sleep 30\n");
    {
        const os::UniqueFd dead = bindAt(socketPath(), false);
        ASSERT_TRUE(dead);
    }
    OwnAgent taken;
    EXPECT_TRUE(taken.start(dir, dir));
    taken.end();

    const os::UniqueFd live = bindAt(socketPath(), true);
    ASSERT_TRUE(live);
    OwnAgent refused;
    EXPECT_FALSE(refused.start(dir, dir));
    EXPECT_FALSE(refused.running());
    struct stat st {};
    EXPECT_EQ(::lstat(socketPath().c_str(), &st), 0) << "the serving agent's socket stays";
}

// GnuPG's socket directory for the home, below the per-user run directory,
// is made (private) when it is missing; no other directory is.
TEST_F(OwnAgentTest, MakesGnupgsSocketDirectoryOnly) {
    agentScript("exec sleep 30\n");
    const std::string socketDir = dir + "/gnupg/d.0123456789abcdef";
    OwnAgent agent;
    ASSERT_TRUE(agent.start(dir, socketDir));
    agent.end();
    struct stat st {};
    ASSERT_EQ(::lstat(socketDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat((dir + "/gnupg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    OwnAgent elsewhere;
    EXPECT_FALSE(elsewhere.start(dir, dir + "/missing"));
    EXPECT_NE(::lstat((dir + "/missing").c_str(), &st), 0);
}

// Where the agent cannot run, the socket is closed at once: a connection is
// refused rather than left waiting, and gpg can start an agent of its own.
TEST_F(OwnAgentTest, OneThatCannotRunLeavesTheSocketRefusing) {
    agentScript("exit 2\n");
    OwnAgent agent;
    ASSERT_TRUE(agent.start(dir, dir));
    ::usleep(200000);
    const os::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    EXPECT_NE(::connect(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    agent.end();
}

}  // namespace
}  // namespace pgp
