#pragma once

#include <string>

namespace os {

// The current directory; empty (with the errno in *error when given) when it
// cannot be found, for example after it was removed.
std::string currentDirectory(int* error = nullptr);

// Makes `path` the current directory: 0, or the errno of the failure.
int changeDirectory(const std::string& path);

// Makes directory `path` with `mode` (the umask applies): 0, or the errno of
// the failure. A path holding a NUL byte names no directory (ENOENT).
int makeDirectory(const std::string& path, unsigned mode);

}  // namespace os
