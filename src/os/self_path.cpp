/*
 * Finds the program's directory by reading its /proc link and cutting the path after the last
 * slash.
 */
#include "os/self_path.h"

#include <unistd.h>

#include <vector>

namespace os {

namespace {

std::string readLink(const char* path) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink(path, buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        // readlink() cuts a long target without an error, so a full buffer (256 of 256) may hold
        // only part of it and is doubled; a smaller count proves the target whole.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string programDirectory() {
    const std::string exe = readLink("/proc/self/exe");
    const std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return exe.substr(0, slash + 1);
}

}  // namespace os
