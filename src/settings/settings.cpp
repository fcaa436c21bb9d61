#include "settings/settings.h"

#include "os/environment.h"
#include "os/home_dir.h"
#include "os/program_search.h"
#include "settings/config_file.h"
#include "util/file_exists.h"
#include "util/strip_trailing_separator.h"

namespace tambrilo {

TSettings Settings;
bool PgpDirFound = false;

namespace {

// Set when the defaults of a first start stored the shell's own directory as
// the PGP directory for want of a PGP anywhere: that stored default is no
// sign of a set-up until PGP is put there. It is never saved.
bool StoredPgpDirIsFallback = false;

// The value of an environment variable; empty when it is unset.
std::string Environment(const char* name) {
    return os::environmentVariable(name).value_or(std::string());
}

// The stored setting after removing one trailing "/", in place.
const std::string& Stripped(std::string& field) {
    util::StripTrailingSeparator(field);
    return field;
}

// The accessor's default, worked out with the field empty.
void StoreDefault(std::string& field, std::string (*accessor)()) {
    field.clear();
    StoreEffectiveValue(field, accessor());
}

void StoreDefaults() {
    StoredPgpDirIsFallback = false;
    StoreDefault(Settings.DirectoryData.PgpDir, GetPgpDir);
    StoredPgpDirIsFallback = !PgpDirFound;
    StoreDefault(Settings.DirectoryData.KeyringDir, GetKeyringDir);
    StoreDefault(Settings.DirectoryData.PgpExeName, GetPgpExeName);
    Settings.SwapData.SwapMode = SwapAll;
    StoreDefault(Settings.SwapData.SwapDir, GetSwapDir);
    Settings.ExternalProgramData = TExternalProgramData{};
}

}  // namespace

std::string GetPgpDir() {
    const std::string exeName = GetPgpExeName();
    PgpDirFound = true;
    if (const std::string& stored = Stripped(Settings.DirectoryData.PgpDir); !stored.empty()) {
        PgpDirFound = !StoredPgpDirIsFallback || os::isRunnableFile(stored + "/" + exeName);
        return stored;
    }
    if (std::string pgpPath = Environment("PGPPATH");
        !pgpPath.empty() && os::isRunnableFile(pgpPath + "/" + exeName)) {
        return pgpPath;
    }
    if (std::string shellDir = GetShellDir();
        !shellDir.empty() && os::isRunnableFile(shellDir + exeName)) {
        return shellDir;
    }
    if (std::string onPath = os::findInSearchPath(Environment("PATH"), exeName); !onPath.empty()) {
        return onPath;
    }
    PgpDirFound = false;
    return GetShellDir();
}

std::string DefaultKeyringDir() {
    if (std::string pgpPath = Environment("PGPPATH"); !pgpPath.empty()) {
        return pgpPath;
    }
    const std::string home = os::homeDirectory();
    if (home.empty()) {
        return {};
    }
    return home + (home.ends_with('/') ? "" : "/") + DefaultKeyringDirName;
}

std::string GetKeyringDir() {
    if (const std::string& stored = Stripped(Settings.DirectoryData.KeyringDir); !stored.empty()) {
        return stored;
    }
    return DefaultKeyringDir();
}

std::string KeyringDirInUse() {
    std::string stored = Settings.DirectoryData.KeyringDir;
    if (!Stripped(stored).empty()) {
        return stored;
    }
    return DefaultKeyringDir();
}

std::string GetSwapDir() {
    if (const std::string& stored = Stripped(Settings.SwapData.SwapDir); !stored.empty()) {
        return stored;
    }
    if (std::string temp = Environment("TEMP"); !temp.empty()) {
        return temp;
    }
    return ".";
}

std::string GetPgpExeName() {
    return std::string(PgpExeNameOrDefault(Settings.DirectoryData.PgpExeName));
}

std::uint16_t LoadSettings(std::uint16_t detectedMode) {
    const std::string path = ConfigFilePath();
    if (path.empty() || !util::FileExists(path)) {
        StoreDefaults();
        return detectedMode;
    }
    StoredPgpDirIsFallback = false;
    const TSettings loaded = ReadSettingsFile(path, detectedMode);
    Settings.DirectoryData = loaded.DirectoryData;
    Settings.SwapData = loaded.SwapData;
    Settings.ExternalProgramData = loaded.ExternalProgramData;
    return loaded.DisplayType;
}

}  // namespace tambrilo
