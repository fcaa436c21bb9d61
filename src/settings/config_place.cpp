#include "settings/config_place.h"

#include <sys/stat.h>

#include "os/environment.h"
#include "os/home_dir.h"
#include "settings/settings.h"
#include "util/strip_trailing_separator.h"

namespace tambrilo {

namespace {

constexpr const char* OwnDirectoryName = "tambrilo";

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// The directory as a prefix for "/name": "/" gives the empty prefix.
std::string AsPrefix(std::string dir) {
    dir = util::WithoutTrailingSeparators(std::move(dir));
    return dir == "/" ? std::string() : dir;
}

}  // namespace

std::string PortableConfigPath() {
    return GetShellDir() + ConfigFileName;
}

std::string UserConfigDir() {
    if (const auto xdg = os::environmentVariable("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/')) {
        return AsPrefix(*xdg) + "/" + OwnDirectoryName;
    }
    const std::string home = os::homeDirectory();
    if (home.empty()) {
        return {};
    }
    return AsPrefix(home) + "/.config/" + OwnDirectoryName;
}

ConfigPlace CurrentConfigPlace() {
    if (const std::string beside = PortableConfigPath(); IsRegularFile(beside)) {
        return {beside, util::WithoutTrailingSeparators(GetShellDir()), true};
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
