/*
 * Walks a PATH value entry by entry and looks in each absolute directory with the same check that
 * judges a single file.
 */
#include "os/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include "util/strip_trailing_separator.h"

namespace os {

bool isRunnableFile(const std::string& path) {
    // c_str() would end at the NUL, and a file other than the one named would be tested.
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::string findInSearchPath(std::string_view searchPath, std::string_view name) {
    std::size_t at = 0;
    while (at <= searchPath.size()) {
        std::size_t end = searchPath.find(':', at);
        if (end == std::string_view::npos) {
            end = searchPath.size();
        }
        const std::string dir =
            util::withoutTrailingSeparators(std::string(searchPath.substr(at, end - at)));
        // The root is the one directory whose name is its slash, so it is dropped before joining:
        // "/" and "ls" give "/ls".
        if (dir.starts_with('/') &&
            isRunnableFile((dir == "/" ? "" : dir) + "/" + std::string(name))) {
            return dir;
        }
        at = end + 1;
    }
    return {};
}

}  // namespace os
