#include "settings/config_place.h"

#include <sys/stat.h>

#include "os/environment.h"
#include "os/home_dir.h"
#include "settings/settings.h"

namespace tambrilo {

namespace {

constexpr const char* OwnDirectoryName = "tambrilo";

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

std::string WithoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir == "/" ? std::string() : dir;
}

}  // namespace

std::string PortableConfigPath() {
    return GetShellDir() + ConfigFileName;
}

std::string UserConfigDir() {
    if (const auto xdg = os::environmentVariable("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/')) {
        return WithoutTrailingSlashes(*xdg) + "/" + OwnDirectoryName;
    }
    const std::string home = os::homeDirectory();
    if (home.empty()) {
        return {};
    }
    return WithoutTrailingSlashes(home) + "/.config/" + OwnDirectoryName;
}

ConfigPlace CurrentConfigPlace() {
    if (const std::string beside = PortableConfigPath(); IsRegularFile(beside)) {
        return {beside, WithoutTrailingSlashes(GetShellDir()), true};
    }
    const std::string dir = UserConfigDir();
    if (dir.empty()) {
        return {};
    }
    return {dir + "/" + ConfigFileName, dir, false};
}

std::string ConfigFilePath() {
    return CurrentConfigPlace().path;
}

}  // namespace tambrilo
