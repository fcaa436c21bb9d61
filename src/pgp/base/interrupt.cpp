/*
 * Turns terminating signals into a flag for the program to poll; the handler itself only passes
 * SIGTERM to the registered child and puts back the registered terminal settings.
 */
#include "pgp/base/interrupt.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace pgp {

namespace {

volatile sig_atomic_t gSignal = 0;
volatile pid_t gChild = 0;
volatile int gEchoFd = -1;
termios gSaved{};

void onSignal(int sig) {
    gSignal = sig;
    // Only above 0: kill with pid 0 would signal our whole process group.
    if (gChild > 0) {
        ::kill(gChild, SIGTERM);
    }
    if (gEchoFd >= 0) {
        ::tcsetattr(gEchoFd, TCSANOW, &gSaved);
    }
}

}  // namespace

void installInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a pending read returns at once
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::sigaction(sig, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

bool interrupted() {
    return gSignal != 0;
}
int interruptSignal() {
    return gSignal;
}

void setRunningChild(pid_t pid) {
    gChild = pid;
}

void setEchoRestore(int fd, const termios* saved) {
    if (saved != nullptr) {
        // Copied before gEchoFd is set, since the handler uses gSaved once that descriptor is not
        // negative.
        gSaved = *saved;
        gEchoFd = fd;
    } else {
        gEchoFd = -1;
    }
}

}  // namespace pgp
