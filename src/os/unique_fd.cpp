/*
 * Holds the system calls behind the owning descriptor; pipes and files are opened with
 * close-on-exec set in the same call.
 */
#include "os/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace os {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0 && fd_ != fd) {
        int saved = errno;  // a close never hides the error that led to it
        ::close(fd_);
        errno = saved;
    }
    fd_ = fd;
}

bool UniqueFd::close() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // release() empties the object first, so the destructor cannot close the number again after it
    // has gone to another file.
    return ::close(release()) == 0;
}

std::optional<PipePair> openPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    return PipePair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

UniqueFd openFile(const char* path, int flags, int mode) {
    return UniqueFd(::open(path, flags | O_CLOEXEC, mode));
}

}  // namespace os
