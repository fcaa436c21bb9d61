#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/config_place.h"
#include "settings/settings.h"

// Reading and writing TAMBRILO.CFG. An error on reading at start-up ends the
// program with "Runtime error N" and exit code N (5 access denied, 100 read
// error), after the terminal has been restored. An error on saving is handed
// back to the caller, and the shell goes on.

namespace tambrilo {

// The most a configuration file may hold: its 24 lines take a few kilobytes.
inline constexpr std::size_t kMaxConfigFileBytes = 1 << 20;

// The settings held by the file at `path`; DisplayType holds the screen mode
// in force (the file's keyword, else `detectedMode`). Anything but a regular
// file of at most kMaxConfigFileBytes is refused with the fatal report.
TSettings readSettingsFile(const std::string& path, std::uint16_t detectedMode);

// Why a save failed: what was being done, the path it was done to and the
// system's error number (0 when the system gave none).
struct SaveFailure {
    std::string what;
    std::string path;
    int error = 0;
};

// Replaces the file at `path` with the 24 lines for `settings`, dated today.
// The new text goes to a file beside it that is flushed to disk and renamed
// over the old one, so a save that fails part-way leaves the old file whole;
// the new file keeps the old one's mode. A symbolic link is followed: its
// target is replaced and the link stays. An existing file that cannot be
// opened for writing fails, as a file rewritten in place would.
std::optional<SaveFailure> writeSettingsFile(const std::string& path, const TSettings& settings);

// Writes the global Settings to the current place, the work of Save options.
// Outside portable mode the missing directories up to the file are made
// first, mode 0700.
std::optional<SaveFailure> saveSettingsFile();

}  // namespace tambrilo
