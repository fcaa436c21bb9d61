#include "os/child_watch.h"

#include <sys/wait.h>
#include <time.h>

#include <cerrno>

namespace os {
namespace {

// True once `child` has been reaped, or when there is nothing left to wait for.
bool reaped(pid_t child) {
    int status = 0;
    const pid_t got = waitpid(child, &status, WNOHANG);
    return got == child || (got < 0 && errno != EINTR);
}

void reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// The time from now until `deadline` in `left`; false once it has passed.
bool timeLeft(const timespec& deadline, timespec& left) {
    const timespec now = monotonicNow();
    left.tv_sec = deadline.tv_sec - now.tv_sec;
    left.tv_nsec = deadline.tv_nsec - now.tv_nsec;
    if (left.tv_nsec < 0) {
        left.tv_nsec += 1000000000L;
        --left.tv_sec;
    }
    return left.tv_sec >= 0 && (left.tv_sec > 0 || left.tv_nsec > 0);
}

bool isEndingSignal(int sig) {
    return sig == SIGTERM || sig == SIGHUP;
}

}  // namespace

ChildWatch::ChildWatch() {
    sigemptyset(&watched_);
    sigaddset(&watched_, SIGTERM);
    sigaddset(&watched_, SIGHUP);
    sigaddset(&watched_, SIGCHLD);
    sigprocmask(SIG_BLOCK, &watched_, &savedMask_);
    // An ignored SIGCHLD (inherited so) would have the child reaped unseen
    // and its end never reported.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGCHLD, &byDefault, &savedChild_);
}

ChildWatch::~ChildWatch() {
    sigaction(SIGCHLD, &savedChild_, nullptr);
    sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

int ChildWatch::waitFor(pid_t child) const {
    int ending = 0;
    timespec deadline{};
    while (!reaped(child)) {
        timespec left{};
        if (ending != 0 && !timeLeft(deadline, left)) {
            kill(child, SIGKILL);
            reap(child);
            break;
        }
        // The child's end is a SIGCHLD held back here, so it is seen even
        // when it came before this wait began.
        siginfo_t info{};
        const int sig =
            ending != 0 ? sigtimedwait(&watched_, &info, &left) : sigwaitinfo(&watched_, &info);
        if (!isEndingSignal(sig)) {
            continue;
        }
        kill(child, sig);
        if (ending == 0) {
            ending = sig;
            deadline = monotonicNow();
            deadline.tv_sec += kChildGraceSeconds;
        }
    }
    return ending;
}

}  // namespace os
