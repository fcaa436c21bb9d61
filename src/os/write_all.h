#pragma once

#include <string_view>

namespace os {

// Writes all of `bytes` to `fd`, going on after interruptions by signals and
// short writes; false on any other failure (errno tells why), or when the
// descriptor takes nothing.
bool writeAll(int fd, std::string_view bytes);

}  // namespace os
