#pragma once

#include <sys/un.h>

#include <optional>
#include <string>

namespace os {

// The address of the local socket at `path`; nothing when the path is too
// long for one.
std::optional<sockaddr_un> unixAddress(const std::string& path);

}  // namespace os
