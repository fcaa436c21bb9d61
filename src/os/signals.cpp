/*
 * Decides what signals do to a program that owns the terminal. Ending signals go through
 * endBySignal(), which ordinary code may call too, while a window change becomes one byte in a
 * pipe. The handlers share only the atomic wake descriptor with the rest of the program.
 */
#include "os/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "os/terminal_restore.h"

namespace os {

namespace {

std::atomic<int> wakeDescriptor{-1};

extern "C" void onEndSignal(int sig) {
    endBySignal(sig);
}

extern "C" void onInterrupt(int) {}

extern "C" void onWindowChange(int) {
    // write() may change errno while the interrupted code is about to read it.
    const int savedErrno = errno;
    const int fd = wakeDescriptor.load();
    if (fd >= 0) {
        const char byte = 'w';
        // A full pipe already holds a wake-up; nothing is lost.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void install(int sig, void (*handler)(int), int flags, int alsoBlocked = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    if (alsoBlocked != 0) {
        sigaddset(&action.sa_mask, alsoBlocked);
    }
    sigaction(sig, &action, nullptr);
}

void onTerminate() {
    // abort() runs no exit handlers, so the terminal must be given back here.
    restoreTerminal();
    std::abort();
}

}  // namespace

void installSignalHandlers() {
    // While one ending signal is handled the other waits.
    install(SIGTERM, onEndSignal, SA_RESETHAND | SA_NODEFER, SIGHUP);
    install(SIGHUP, onEndSignal, SA_RESETHAND | SA_NODEFER, SIGTERM);
    install(SIGINT, onInterrupt, SA_RESTART);
    install(SIGWINCH, onWindowChange, SA_RESTART);
    std::set_terminate(onTerminate);
}

void endBySignal(int sig) {
    restoreTerminal();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(sig, &byDefault, nullptr);
    // If the signal were blocked, raise() would leave it pending and return, so it is unblocked
    // first.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    // Reached only if the signal did not end the process; SIGTERM (15) then gives status 143.
    _exit(128 + sig);
}

void setWakeDescriptor(int fd) {
    wakeDescriptor.store(fd);
}

}  // namespace os
