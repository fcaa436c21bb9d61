/*
 * Gives the running program's directory unless an override is set; getter and setter share it
 * through the static inside shellDirOverride.
 */
#include "os/self_path.h"
#include "settings/settings.h"

namespace tambrilo {
namespace {

std::optional<std::string>& shellDirOverride() {
    static std::optional<std::string> dir;
    return dir;
}

}  // namespace

std::string GetShellDir() {
    if (shellDirOverride()) {
        return *shellDirOverride();
    }
    return os::programDirectory();
}

void setShellDirForTesting(std::optional<std::string> dir) {
    shellDirOverride() = std::move(dir);
}

}  // namespace tambrilo
