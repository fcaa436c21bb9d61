#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

// Reading and writing TAMBRILO.CFG beside the program. Any I/O error ends the
// program with "Runtime error N" and exit code N (5 access denied, 100 read
// error, 101 disk write error), after the terminal has been restored.

namespace tambrilo {

inline constexpr const char* ConfigFileName = "TAMBRILO.CFG";

// GetShellDir followed by the file name, no separator added.
std::string ConfigFilePath();

// The settings held by the file at `path`; DisplayType holds the screen mode
// in force (the file's keyword, else `detectedMode`).
TSettings ReadSettingsFile(const std::string& path, std::uint16_t detectedMode);

// Replaces the file at `path` with the 24 lines for `settings`, dated today.
// The new text goes to a file beside it that is flushed to disk and renamed
// over the old one, so a save that fails part-way leaves the old file whole;
// the new file keeps the old one's mode. A symbolic link is followed: its
// target is replaced and the link stays. An existing file that cannot be
// opened for writing fails with error 5, as a file rewritten in place would.
void WriteSettingsFile(const std::string& path, const TSettings& settings);

// Writes the global Settings to ConfigFilePath(): the work of Save options.
void SaveSettingsFile();

}  // namespace tambrilo
