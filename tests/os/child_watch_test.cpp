// Ending signals that come while a child runs: passed on to the child, the
// child waited for (and killed when it does not end), then the terminal given
// back and the program ended by the signal. Each case runs the program's side
// in a process of its own, since it ends by the signal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "os/child_watch.h"
#include "os/signals.h"
#include "os/spawn.h"
#include "os/terminal_restore.h"

namespace os {
namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    bool ended = false;  // false: still running after the limit, then killed
    int status = 0;
    double seconds = 0;
};

// Runs `body` in a child process as the program would, waiting for it at most
// `limitSeconds`.
Outcome runAside(const std::function<void()>& body, int limitSeconds = 15) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    Outcome outcome;
    while (Clock::now() - start < std::chrono::seconds(limitSeconds)) {
        if (waitpid(pid, &outcome.status, WNOHANG) == pid) {
            outcome.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!outcome.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &outcome.status, 0);
    }
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return outcome;
}

bool running(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the terminal's restorer saw: whether the child whose process id is in
// `childPidFile` was still there. Runs in the program's process only.
const char* childPidFile = nullptr;
const char* restoreRecord = nullptr;
void recordRestore() {
    const pid_t child = std::atoi(readFile(childPidFile).c_str());
    std::ofstream(restoreRecord) << (child > 0 && !running(child) ? "child gone" : "child there");
}

class ChildWatchTest : public ::testing::Test {
  protected:
    ChildWatchTest() {
        char name[] = "/tmp/child-watch-XXXXXX";
        dir = mkdtemp(name);
    }
    ~ChildWatchTest() override { std::filesystem::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }

    std::filesystem::path dir;
};

struct EndingCase {
    const char* name;
    int sig;
    bool childIgnoresIt;
};

void PrintTo(const EndingCase& c, std::ostream* out) {
    *out << c.name;
}

class PassedOn : public ChildWatchTest, public ::testing::WithParamInterface<EndingCase> {};

// The child sends the signal to the program itself, so that it comes while
// the child runs. One child answers it by ending; the other ignores it, and
// `exec sleep` keeps that.
TEST_P(PassedOn, ToTheChildThenTheProgramEndsByIt) {
    const EndingCase& c = GetParam();
    const std::string pids = file("pid");
    const std::string got = file("got");
    const std::string restored = file("restored");
    const std::string answer = c.childIgnoresIt ? "" : "echo got > " + got + "; exit 1";
    // Bounded, so that a child left behind by a fault goes by itself.
    const std::string wait = c.childIgnoresIt
                                 ? "exec sleep 10"
                                 : "i=0; while [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done";
    const std::string script = "echo $$ > " + pids + "; trap '" + answer + "' TERM HUP; kill -" +
                               std::to_string(c.sig) + " $PPID; " + wait;
    const Outcome outcome = runAside([&] {
        childPidFile = pids.c_str();
        restoreRecord = restored.c_str();
        installSignalHandlers();
        setTerminalRestorer(recordRestore);
        startChild("/bin/sh", {"-c", script});
    });
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == c.sig)
        << "status " << outcome.status;
    const double grace = c.childIgnoresIt ? kChildGraceSeconds : 0;
    EXPECT_GE(outcome.seconds, grace);
    EXPECT_LT(outcome.seconds, grace + 2);
    EXPECT_EQ(readFile(got), c.childIgnoresIt ? "" : "got\n");
    EXPECT_EQ(readFile(restored), "child gone");
    const pid_t child = std::atoi(readFile(pids).c_str());
    ASSERT_GT(child, 0);
    EXPECT_FALSE(running(child));
    if (running(child)) {
        kill(child, SIGKILL);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PassedOn,
                         ::testing::Values(EndingCase{"TermEndsTheChild", SIGTERM, false},
                                           EndingCase{"HupEndsTheChild", SIGHUP, false},
                                           EndingCase{"TermIgnoredIsKilledLater", SIGTERM, true},
                                           EndingCase{"HupIgnoredIsKilledLater", SIGHUP, true}),
                         [](const ::testing::TestParamInfo<EndingCase>& p) {
                             return p.param.name;
                         });

// A SIGCHLD ignored by whoever started the program would have the child
// reaped unseen: the wait must end with the child all the same, and leave the
// program's own signal handling as it was.
TEST(ChildWatch, EndsWithTheChildWhenSigchldIsIgnored) {
    const Outcome outcome = runAside(
        [] {
            signal(SIGCHLD, SIG_IGN);
            if (startChild("/bin/sh", {"-c", "sleep 0.1"}) != 0) {
                _exit(2);
            }
            sigset_t blocked;
            sigprocmask(SIG_BLOCK, nullptr, &blocked);
            struct sigaction child {};
            sigaction(SIGCHLD, nullptr, &child);
            const bool same = child.sa_handler == SIG_IGN && !sigismember(&blocked, SIGCHLD) &&
                              !sigismember(&blocked, SIGTERM) && !sigismember(&blocked, SIGHUP);
            _exit(same ? 0 : 3);
        },
        5);
    ASSERT_TRUE(outcome.ended);
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
        << "status " << outcome.status;
}

}  // namespace
}  // namespace os
