#pragma once

#include <string_view>

namespace util {

// True when `path` can be handed to the system as a path: it holds no NUL
// byte, which would silently end it early and so name another file.
bool isUsablePath(std::string_view path);

// True when the named file can be opened for reading and writing and closed
// again. A read-only file, a directory, a missing file and a path holding a
// NUL byte all give false; errno is left as it was.
bool FileExists(std::string_view name);

}  // namespace util
