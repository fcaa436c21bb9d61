#include <unistd.h>

#include "settings/settings.h"

namespace tambrilo {
namespace {

std::optional<std::string>& ShellDirOverride() {
    static std::optional<std::string> dir;
    return dir;
}

// The running program's full path, whatever its length; empty when unknown.
std::string OwnPath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::string GetShellDir() {
    if (ShellDirOverride()) {
        return *ShellDirOverride();
    }
    std::string path = OwnPath();
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    path.erase(slash + 1);
    return path;
}

void SetShellDirForTesting(std::optional<std::string> dir) {
    ShellDirOverride() = std::move(dir);
}

}  // namespace tambrilo
