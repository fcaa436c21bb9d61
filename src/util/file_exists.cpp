#include "util/file_exists.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace util {

bool isUsablePath(std::string_view path) {
    return path.find('\0') == std::string_view::npos;
}

bool FileExists(std::string_view name) {
    if (!isUsablePath(name)) {
        return false;
    }
    const int savedErrno = errno;
    // Non-blocking, so that a FIFO or a device of that name cannot hang the test.
    const int fd = ::open(std::string(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    const bool opened = fd >= 0;
    if (opened) {
        ::close(fd);
    }
    errno = savedErrno;
    return opened;
}

}  // namespace util
