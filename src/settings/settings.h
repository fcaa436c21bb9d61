#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The shell's persisted options, one global object for the whole run, and the
// accessors that work out each effective value from the setting, the
// environment and the shell's own location.

namespace tambrilo {

// A stored setting holds at most this many bytes (never a split UTF-8 sequence).
inline constexpr std::size_t SettingLength = 79;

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
inline constexpr const char* DefaultPgpExeName = "pgp";

// The directory of the running program, ending in "/".
std::string GetShellDir();
std::string GetPgpDir();
std::string GetKeyringDir();
std::string GetSwapDir();
std::string GetPgpExeName();

// Fills the settings at start-up. `detectedMode` is the screen mode found
// (3 or 7, plus DisplayManyRows); returns the screen mode in force afterwards,
// which start-up copies into DisplayType.
std::uint16_t LoadSettings(std::uint16_t detectedMode);

// Stores `value` into a setting, keeping at most SettingLength bytes.
void StoreSetting(std::string& field, std::string_view value);

}  // namespace tambrilo
