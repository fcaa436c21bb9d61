/*
 * Tests the signal handlers and the terminal restorer, which ending signals and a normal exit both
 * run. Window change and interrupt leave the process alive, so they are raised in the test itself.
 * What ends the process runs in a child, whose stderr and way of ending are checked.
 */
#include "os/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "os/terminal_restore.h"

namespace os {
namespace {

int restoreCount = 0;
void countRestore() {
    ++restoreCount;
}

// Async-signal-safe, as a real restorer must be.
void reportRestore() {
    const char text[] = "terminal restored\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, text, sizeof text - 1);
}

TEST(TerminalRestore, CallsTheRestorerOnce) {
    restoreCount = 0;
    restoreTerminal();  // none registered: nothing happens
    setTerminalRestorer(countRestore);
    restoreTerminal();
    restoreTerminal();
    EXPECT_EQ(restoreCount, 1);
}

TEST(Signals, WindowChangeWritesToTheWakeDescriptor) {
    int fds[2];
    // Non-blocking, so that the second read, on an empty pipe, returns -1 instead of waiting for
    // ever.
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    installSignalHandlers();
    setWakeDescriptor(fds[1]);
    raise(SIGWINCH);
    char byte = 0;
    EXPECT_EQ(read(fds[0], &byte, 1), 1);
    // Turns waking off before the pipe is closed, so that no later signal writes to a stale
    // descriptor number.
    setWakeDescriptor(-1);
    raise(SIGWINCH);
    EXPECT_EQ(read(fds[0], &byte, 1), -1);
    close(fds[0]);
    close(fds[1]);
}

TEST(Signals, InterruptDoesNothing) {
    installSignalHandlers();
    EXPECT_EQ(raise(SIGINT), 0);
}

class EndingSignals : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignals, RestoreTheTerminalThenEndByTheSignal) {
    const int sig = GetParam();
    // KilledBySignal needs a death by the signal itself; a handler that restored the terminal and
    // then exited would fail.
    EXPECT_EXIT(
        {
            installSignalHandlers();
            setTerminalRestorer(reportRestore);
            raise(sig);
        },
        ::testing::KilledBySignal(sig), "terminal restored");
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignals, ::testing::Values(SIGTERM, SIGHUP));

TEST(Signals, ExitRestoresTheTerminal) {
    EXPECT_EXIT(
        {
            setTerminalRestorer(reportRestore);
            std::exit(4);
        },
        ::testing::ExitedWithCode(4), "terminal restored");
}

}  // namespace
}  // namespace os
