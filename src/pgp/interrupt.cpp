/*
 * Notes an ending signal for the program to poll, and in the handler itself sends SIGTERM to the
 * running child and puts the terminal settings back.
 */
#include "pgp/interrupt.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace pgp {

namespace {

volatile sig_atomic_t g_signal = 0;
volatile pid_t g_child = 0;
volatile int g_echoFd = -1;
termios g_saved{};

void OnSignal(int sig) {
    g_signal = sig;
    // With 0 or a negative pid, kill would signal a whole process group.
    if (g_child > 0) {
        ::kill(g_child, SIGTERM);
    }
    if (g_echoFd >= 0) {
        ::tcsetattr(g_echoFd, TCSANOW, &g_saved);
    }
}

}  // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a pending read returns at once
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(sig, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool Interrupted() {
    return g_signal != 0;
}
int InterruptSignal() {
    return g_signal;
}

void SetRunningChild(pid_t pid) {
    g_child = pid;
}

void SetEchoRestore(int fd, const termios* saved) {
    if (saved != nullptr) {
        // The settings are copied before the descriptor is set, because the handler reads g_saved
        // as soon as g_echoFd is not negative.
        g_saved = *saved;
        g_echoFd = fd;
    } else {
        g_echoFd = -1;
    }
}

}  // namespace pgp
