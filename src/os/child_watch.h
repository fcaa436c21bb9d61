#pragma once

#include <signal.h>
#include <sys/types.h>

namespace os {

// How long a child that was passed an ending signal has to end before it is
// killed: time enough for pgp to stop gpg and its agent and remove its home.
inline constexpr int kChildGraceSeconds = 3;

// Keeps SIGTERM, SIGHUP and SIGCHLD away from the program's handlers while
// one child runs, from before it starts until it has been reaped, so that an
// ending signal is never lost and never reaches a child that is gone. The
// child shares the program's process group and terminal: if the program
// ended at once, the child would stay behind and read what is typed next.
class ChildWatch {
  public:
    ChildWatch();
    // The signal mask and SIGCHLD's disposition as they were; a signal held
    // back meanwhile is handled now.
    ~ChildWatch();
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    // Waits until `child` has ended and reaps it. Every SIGTERM or SIGHUP
    // that comes meanwhile is passed on to the child by its process id; a
    // child still running childGraceSeconds after the first is killed.
    // Returns that first ending signal, 0 when none came.
    int waitFor(pid_t child) const;

  private:
    sigset_t watched_{};
    sigset_t savedMask_{};
    struct sigaction savedChild_ {};
};

}  // namespace os
