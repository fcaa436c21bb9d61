#include "os/self_path.h"
#include "settings/settings.h"

namespace tambrilo {
namespace {

std::optional<std::string>& ShellDirOverride() {
    static std::optional<std::string> dir;
    return dir;
}

}  // namespace

std::string GetShellDir() {
    if (ShellDirOverride()) {
        return *ShellDirOverride();
    }
    return os::programDirectory();
}

void SetShellDirForTesting(std::optional<std::string> dir) {
    ShellDirOverride() = std::move(dir);
}

}  // namespace tambrilo
