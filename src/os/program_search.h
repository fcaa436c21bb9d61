#pragma once

#include <string>
#include <string_view>

namespace os {

// True when `path` names a regular file (links followed) that this user may
// run.
bool isRunnableFile(const std::string& path);

// The first absolute directory of `searchPath` (a PATH value, directories
// separated by ':') that holds a runnable `name`, without a trailing '/';
// empty when none does. Empty and relative entries are skipped: they would
// name another directory whenever the current one changes.
std::string findInSearchPath(std::string_view searchPath, std::string_view name);

}  // namespace os
