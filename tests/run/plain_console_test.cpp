/*
 * Checks how control and malformed bytes are made visible, and how a terminal console behaves on a
 * real pseudo-terminal. The console is built on the slave end for both input and output, while the
 * tests hold the master end: they read there what the console wrote and type there what it should
 * read. Tests that wait for a key first watch for line editing to be switched off, the sign that
 * the wait has begun, and only then type or send a signal. Terminal modes are compared before and
 * after, since a wait must leave them unchanged.
 */
#include "os/plain_console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "os/signals.h"
#include "util/visible_text.h"

namespace os {
namespace {

struct VisibleCase {
    std::string text;
    std::string shown;
};

// googletest finds this by argument-dependent lookup. PrintToString escapes the bytes, so a
// failing case doesn't send raw control sequences to the log.
inline void PrintTo(const VisibleCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text) << ", " << testing::PrintToString(c.shown);
}

class VisibleTextTest : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTest, ShowsControlsAndBadBytesVisibly) {
    EXPECT_EQ(util::visibleText(GetParam().text), GetParam().shown);
}

// A control byte below 0x20 is shown as U+2400 plus its value, so 0x1b becomes U+241B; 0x7f
// becomes U+2421. Each byte that isn't part of valid UTF-8 gives one U+FFFD, hence three for the
// surrogate, while the validly encoded C1 character gives one for its two bytes. The "31m" literal
// stands apart because a hex escape would swallow its digits.
INSTANTIATE_TEST_SUITE_P(
    Table, VisibleTextTest,
    testing::Values(VisibleCase{"-kvv alice /keys/pubring.pgp", "-kvv alice /keys/pubring.pgp"},
                    VisibleCase{"a\x1b[2Jb", "a\u241b[2Jb"},
                    VisibleCase{"\t\n\r", "\u2409\u240a\u240d"},
                    VisibleCase{std::string(1, '\0'), "\u2400"}, VisibleCase{"\x7f", "\u2421"},
                    VisibleCase{"\xc2\x9b"
                                "31m",
                                "\ufffd"
                                "31m"},  // C1 CSI
                    VisibleCase{"caf\xc3\xa9 \xe2\x89\xa1", "caf\xc3\xa9 \xe2\x89\xa1"},
                    VisibleCase{"\xff\x9b", "\ufffd\ufffd"},
                    VisibleCase{"\xe2\x82", "\ufffd\ufffd"},              // cut short
                    VisibleCase{"\xc0\xaf", "\ufffd\ufffd"},              // overlong
                    VisibleCase{"\xed\xa0\x80", "\ufffd\ufffd\ufffd"}));  // surrogate

// A console on a pseudo-terminal, read and typed on from the other side.
class ConsoleOnTerminal : public testing::Test {
  protected:
    void SetUp() override {
        // Fixed before the console is built, so the terminal type inherited from the caller can't
        // affect the expected sequences.
        setenv("TERM", "xterm-256color", 1);
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        console = std::make_unique<TerminalConsole>(slave, slave);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }

    // Bytes written to the master arrive as input on the slave, subject to its mode: with line
    // editing on, they can't be read until a line ends.
    void type(const std::string& keys) const {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // What is waiting on `fd`, once something has arrived.
    static std::string pending(int fd) {
        std::string got;
        pollfd ready{fd, POLLIN, 0};
        // Waits up to two seconds for the first bytes, then stops after 50 ms of silence, so
        // output written in several pieces is joined. If nothing arrives, the result is empty.
        for (int wait = 2000; poll(&ready, 1, wait) > 0; wait = 50) {
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // Makes single keys readable without a line end. TCSANOW keeps input that is already queued,
    // which a flushing change would drop.
    void rawSlave() const {
        termios mode{};
        tcgetattr(slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(slave, TCSANOW, &mode);
    }

    int master = -1;
    int slave = -1;
    std::unique_ptr<TerminalConsole> console;
};

TEST_F(ConsoleOnTerminal, WritesALineInBrightWhiteWithControlsVisible) {
    console->writeLine("-ea a\x1b]0;owned\x07 bob");
    const std::string out = pending(master);
    EXPECT_NE(out.find("\x1b[97m"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[40m"), std::string::npos) << out;
    EXPECT_NE(out.find("-ea a\u241b]0;owned\u2407 bob"), std::string::npos) << out;
    // A raw escape followed by "]" would start a command to the terminal, here one that sets the
    // window title.
    EXPECT_EQ(out.find("\x1b]"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST_F(ConsoleOnTerminal, ClearsToDefaultColours) {
    console->clear();
    const std::string out = pending(master);
    // Erasing can fill the screen with the current background, so the colours set by writeLine
    // have to be reset. The order of the two sequences isn't checked here.
    EXPECT_NE(out.find("\x1b[m"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[H\x1b[2J"), std::string::npos) << out;
}

struct KeyCase {
    const char* name;
    std::string key;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// ConsoleOnTerminal already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WaitKey : public ConsoleOnTerminal, public testing::WithParamInterface<KeyCase> {};

// Types `keys` once the console has put the terminal into its key mode, as
// a user answers a prompt that is already shown.
std::thread typeWhenWaiting(int master, std::string keys) {
    // The captures are copies because the thread outlives this function's parameters.
    return std::thread([master, keys] {
        termios mode{};
        // The mode set on the slave can be read through the master. When the tries run out the
        // keys are typed anyway, so the waiting side still gets input.
        for (int tries = 0; tries < 2000; ++tries) {
            if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (write(master, keys.data(), keys.size()) < 0) {
            ADD_FAILURE() << "cannot type";
        }
    });
}

// The whole key is taken, what follows it is left, and the terminal mode is
// as it was.
TEST_P(WaitKey, ReadsOneWholeKey) {
    termios before{};
    tcgetattr(slave, &before);
    std::thread typist = typeWhenWaiting(master, GetParam().key + "x");
    console->waitKey();
    typist.join();
    termios after{};
    tcgetattr(slave, &after);
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    // Done after the modes are compared, since it changes the mode itself. If waitKey took just
    // the escape of "\x1b[A", "[Ax" would be left instead of "x".
    rawSlave();
    EXPECT_EQ(pending(slave), "x");
}

INSTANTIATE_TEST_SUITE_P(Keys, WaitKey,
                         testing::Values(KeyCase{"Letter", "a"}, KeyCase{"Enter", "\r"},
                                         KeyCase{"CtrlC", "\x03"}, KeyCase{"Up", "\x1b[A"},
                                         KeyCase{"F1", "\x1bOP"}, KeyCase{"F10", "\x1b[21~"},
                                         KeyCase{"CtrlUp", "\x1b[1;5A"},
                                         KeyCase{"AltA",
                                                 "\x1b"
                                                 "a"},
                                         KeyCase{"Utf8", "\xc3\xa9"}),
                         [](const testing::TestParamInfo<KeyCase>& p) { return p.param.name; });

// An ending signal that arrives while a key is awaited ends the program with
// the terminal's echo and line editing back, as they were before the wait.
TEST_F(ConsoleOnTerminal, AnEndingSignalDuringTheWaitGivesTheModeBack) {
    for (const int sig : {SIGTERM, SIGHUP}) {
        termios before{};
        tcgetattr(slave, &before);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Installed in the child alone, so the test process keeps its own signal handling.
            installSignalHandlers();
            console->waitKey();
            // Reached only if the wait returns; the parent then sees a normal exit and the test
            // fails.
            _exit(0);
        }
        termios mode{};
        // A signal sent before the key mode is set would prove nothing about restoring it.
        for (int tries = 0; tries < 2000; ++tries) {
            if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(mode.c_lflag & ICANON, 0U) << "the key mode was never set";
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die of the signal itself, not exit with a code after handling it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        termios after{};
        tcgetattr(slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << "signal " << sig;
    }
}

TEST_F(ConsoleOnTerminal, FlushDiscardsPendingKeys) {
    rawSlave();
    type("abc");
    pollfd ready{slave, POLLIN, 0};
    // Makes sure the keys have arrived before the flush; otherwise they could come in after it and
    // be read together with "d".
    ASSERT_EQ(poll(&ready, 1, 2000), 1);
    console->flushKeyboard();
    type("d");
    EXPECT_EQ(pending(slave), "d");
}

}  // namespace
}  // namespace os
