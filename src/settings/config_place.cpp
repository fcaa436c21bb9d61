/*
 * Works out which path the configuration file has. The answer is made afresh on each call by
 * looking for a file beside the program first, so creating or removing that file changes the next
 * answer, and a save may go elsewhere than an earlier one.
 */
#include "settings/config_place.h"

#include <sys/stat.h>

#include "os/environment.h"
#include "os/home_dir.h"
#include "settings/settings.h"
#include "util/strip_trailing_separator.h"

namespace tambrilo {

namespace {

constexpr const char* kOwnDirectoryName = "tambrilo";

bool isRegularFile(const std::string& path) {
    struct stat info {};
    // c_str() ends at the first NUL, so a path holding one would be tested as its shorter front
    // part.
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// The directory as a prefix for "/name": "/" gives the empty prefix.
std::string asPrefix(std::string dir) {
    dir = util::withoutTrailingSeparators(std::move(dir));
    // With XDG_CONFIG_HOME set to "/" the result is "/tambrilo" rather than "//tambrilo".
    return dir == "/" ? std::string() : dir;
}

}  // namespace

std::string portableConfigPath() {
    // No separator is added, so GetShellDir has to end with one.
    return GetShellDir() + kConfigFileName;
}

std::string userConfigDir() {
    if (const auto xdg = os::environmentVariable("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/')) {
        return asPrefix(*xdg) + "/" + kOwnDirectoryName;
    }
    const std::string home = os::homeDirectory();
    if (home.empty()) {
        return {};
    }
    return asPrefix(home) + "/.config/" + kOwnDirectoryName;
}

ConfigPlace currentConfigPlace() {
    if (const std::string beside = portableConfigPath(); isRegularFile(beside)) {
        return {beside, util::withoutTrailingSeparators(GetShellDir()), true};
    }
    const std::string dir = userConfigDir();
    if (dir.empty()) {
        return {};
    }
    return {dir + "/" + kConfigFileName, dir, false};
}

std::string configFilePath() {
    return currentConfigPlace().path;
}

}  // namespace tambrilo
