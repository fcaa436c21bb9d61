#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The shell's persisted options, one global object for the whole run, and the
// accessors that work out each effective value from the setting, the
// environment and the shell's own location.

namespace tambrilo {

// A stored setting holds at most this many bytes (never a split UTF-8 sequence).
inline constexpr std::size_t kSettingLength = 79;

enum SwapModes : std::uint16_t {
    SwapDisk = 0,
    SwapXms = 1,
    SwapEms = 2,
    SwapExt = 3,
    SwapAll = 4,
    SwapNone = 5,
};

enum DisplayTypes : std::uint16_t {
    DisplayLcd = 2,
    DisplayColor = 3,
    DisplayMono = 7,
    DisplayManyRows = 0x100,  // added to the detected mode for more than 25 rows
};

struct TDirectoryData {
    std::string PgpDir;
    std::string KeyringDir;
    std::string PgpExeName;
};

struct TSwapData {
    std::uint16_t SwapMode = SwapAll;
    std::string SwapDir;
};

struct TExternalProgramData {
    std::string ViewerCmd;
    std::string EditorCmd;
    std::string MessageEditorCmd;
};

struct TSettings {
    TDirectoryData DirectoryData;
    TSwapData SwapData;
    TExternalProgramData ExternalProgramData;
    std::uint16_t DisplayType = DisplayColor;
};

extern TSettings Settings;
// Left behind by the last GetPgpDir: false when it fell back to the shell's directory.
extern bool PgpDirFound;
// The program's name when the setting is empty.
inline constexpr const char* kDefaultPgpExeName = "pgp";

// The effective executable name for a stored `PgpExeName`: the default when it is empty.
inline std::string_view pgpExeNameOrDefault(std::string_view stored) {
    return stored.empty() ? std::string_view(kDefaultPgpExeName) : stored;
}

// The directory of the running program (from /proc/self/exe), ending in "/",
// whole whatever its length; empty when the system does not tell.
std::string GetShellDir();
// Tests cannot move their own binary: a value set here is returned by
// GetShellDir as it stands, until std::nullopt puts the real directory back.
void setShellDirForTesting(std::optional<std::string> dir);

// The accessors return the environment's values and the shell's directory
// whole; only what is stored in a setting is held to kSettingLength bytes.
//
// The PGP directory: the setting, else PGPPATH when it holds the PGP
// executable, else the shell's own directory when it holds one, else the
// first absolute directory of PATH that does. When none does, the shell's
// directory, and PgpDirFound is false.
std::string GetPgpDir();
// The keyring directory: the setting, else defaultKeyringDir().
std::string GetKeyringDir();
// What GetKeyringDir returns, leaving the setting as it stands: for showing
// the directory without changing what Save options writes.
std::string keyringDirInUse();
// PGPPATH when it is set and not empty, else openpgp::defaultKeyDirFor the home
// directory; empty when no home directory is known.
std::string defaultKeyringDir();
std::string GetSwapDir();
std::string GetPgpExeName();

// Fills the settings at start-up: from the configuration file (see
// config_place.h) when it can be opened for reading and writing, else the defaults.
// `detectedMode` is the screen mode found (3 or 7, plus DisplayManyRows);
// returns the screen mode in force afterwards, which start-up copies into
// DisplayType (DisplayType itself is left alone). The defaults are stored with
// storeEffectiveValue. An I/O error on reading the file ends the program with
// its runtime error.
std::uint16_t LoadSettings(std::uint16_t detectedMode);

// Stores `value` into a setting, keeping at most kSettingLength bytes and never
// the first part of a split UTF-8 sequence.
void storeSetting(std::string& field, std::string_view value);

// Stores an accessor's effective value into a setting. A value the setting
// cannot hold whole (longer than kSettingLength, or holding a CR or Ctrl-Z that
// the configuration file could not keep) leaves the field empty instead, so
// that the accessor goes on finding the whole value rather than a cut one.
void storeEffectiveValue(std::string& field, std::string value);

}  // namespace tambrilo
