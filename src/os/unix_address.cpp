/*
 * Copies a path with its closing NUL into a socket address; in Linux's 108-byte array 107 bytes of
 * path fit, 108 do not.
 */
#include "os/unix_address.h"

#include <sys/socket.h>

#include <cstring>

namespace os {

std::optional<sockaddr_un> unixAddress(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

}  // namespace os
