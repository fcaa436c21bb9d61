#include "settings/settings.h"

#include <sys/stat.h>

#include "openpgp/key_store.h"
#include "os/environment.h"
#include "os/home_dir.h"
#include "os/program_search.h"
#include "settings/config_file.h"
#include "settings/key_directory.h"
#include "util/file_exists.h"
#include "util/strip_trailing_separator.h"

namespace tambrilo {

TSettings Settings;
bool PgpDirFound = false;

namespace {

// Set when the defaults of a first start stored the shell's own directory as
// the PGP directory for want of a PGP anywhere: that stored default is no
// sign of a set-up until PGP is put there. It is never saved.
bool storedPgpDirIsFallback = false;

// Something of that name that is not a regular file, such as a directory:
// the reading reports it, as it reports a FIFO, rather than taking it for a
// missing file.
bool isThereButNoFile(const std::string& path) {
    struct stat info {};
    return util::isUsablePath(path) && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// The value of an environment variable; empty when it is unset.
std::string environment(const char* name) {
    return os::environmentVariable(name).value_or(std::string());
}

// The stored setting after removing one trailing "/", in place.
const std::string& stripped(std::string& field) {
    util::StripTrailingSeparator(field);
    return field;
}

// The accessor's default, worked out with the field empty.
void storeDefault(std::string& field, std::string (*accessor)()) {
    field.clear();
    storeEffectiveValue(field, accessor());
}

void storeDefaults() {
    storedPgpDirIsFallback = false;
    storeDefault(Settings.DirectoryData.PgpDir, GetPgpDir);
    storedPgpDirIsFallback = !PgpDirFound;
    storeDefault(Settings.DirectoryData.KeyringDir, GetKeyringDir);
    storeDefault(Settings.DirectoryData.PgpExeName, GetPgpExeName);
    Settings.SwapData.SwapMode = SwapAll;
    storeDefault(Settings.SwapData.SwapDir, GetSwapDir);
    Settings.ExternalProgramData = TExternalProgramData{};
}

}  // namespace

std::string GetPgpDir() {
    const std::string exeName = GetPgpExeName();
    PgpDirFound = true;
    if (const std::string& stored = stripped(Settings.DirectoryData.PgpDir); !stored.empty()) {
        PgpDirFound = !storedPgpDirIsFallback || os::isRunnableFile(stored + "/" + exeName);
        return stored;
    }
    if (std::string pgpPath = environment("PGPPATH");
        !pgpPath.empty() && os::isRunnableFile(pgpPath + "/" + exeName)) {
        return pgpPath;
    }
    if (std::string shellDir = GetShellDir();
        !shellDir.empty() && os::isRunnableFile(shellDir + exeName)) {
        return shellDir;
    }
    if (std::string onPath = os::findInSearchPath(environment("PATH"), exeName); !onPath.empty()) {
        return onPath;
    }
    PgpDirFound = false;
    return GetShellDir();
}

std::string defaultKeyringDir() {
    if (std::string pgpPath = environment("PGPPATH"); !pgpPath.empty()) {
        return pgpPath;
    }
    const std::string home = os::homeDirectory();
    if (home.empty()) {
        return {};
    }
    return openpgp::defaultKeyDirFor(home);
}

std::string GetKeyringDir() {
    stripped(Settings.DirectoryData.KeyringDir);
    return keyringDirInUse();
}

std::string keyringDirInUse() {
    std::string stored = Settings.DirectoryData.KeyringDir;
    util::StripTrailingSeparator(stored);
    return stored.empty() ? defaultKeyringDir() : stored;
}

std::string GetSwapDir() {
    if (const std::string& stored = stripped(Settings.SwapData.SwapDir); !stored.empty()) {
        return stored;
    }
    if (std::string temp = environment("TEMP"); !temp.empty()) {
        return temp;
    }
    return ".";
}

std::string GetPgpExeName() {
    return std::string(pgpExeNameOrDefault(Settings.DirectoryData.PgpExeName));
}

std::uint16_t LoadSettings(std::uint16_t detectedMode) {
    const std::string path = configFilePath();
    if (path.empty() || (!util::FileExists(path) && !isThereButNoFile(path))) {
        storeDefaults();
        return detectedMode;
    }
    storedPgpDirIsFallback = false;
    const TSettings loaded = readSettingsFile(path, detectedMode);
    Settings.DirectoryData = loaded.DirectoryData;
    Settings.SwapData = loaded.SwapData;
    Settings.ExternalProgramData = loaded.ExternalProgramData;
    return loaded.DisplayType;
}

}  // namespace tambrilo
