/*
 * Opens a process descriptor, which poll() reports as readable once the process ends, and closes
 * it again on return.
 */
#include "os/process_end.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "os/unique_fd.h"

namespace os {

bool awaitProcessEnd(pid_t pid, int patienceMs) {
    const UniqueFd watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!watch) {
        return false;
    }
    pollfd ended{watch.get(), POLLIN, 0};
    // A signal handler that runs meanwhile only interrupts the wait, so it is taken up again.
    while (::poll(&ended, 1, patienceMs) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace os
