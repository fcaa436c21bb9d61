#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings.h"

// The configuration file's format: 24 positional lines ended by CR LF, read
// from and written to bytes. Nothing here touches a file.

namespace tambrilo {

// The value of a SwapMode line (line 5): the first keyword that equals it
// without regard to case, in the order DISK, XMS, EMS, "", EXT, ALL, NONE;
// anything else gives SwapNone.
std::uint16_t swapModeFromKeyword(std::string_view line);
// The keyword written for `mode`; empty for a value without one.
std::string_view swapModeKeyword(std::uint16_t mode);

// The screen mode named by a display line (line 23), or `modeInForce` when it
// names none of COLOR, MONO, LCD.
std::uint16_t displayTypeFromKeyword(std::string_view line, std::uint16_t modeInForce);
// The keyword written for `displayType`; empty for a mode without one.
std::string_view displayTypeKeyword(std::uint16_t displayType);

// Reads the settings from a configuration file's bytes as they arrive, in
// chunks of any size, keeping no more than one line's worth of them.
class SettingsReader {
  public:
    explicit SettingsReader(std::uint16_t detectedMode);

    void feed(std::string_view bytes);
    // False once the rest of the file can change nothing: after Ctrl-Z or
    // after the last line that is read.
    bool wantsMore() const { return !ended_; }
    // The settings read; the physical end of the file ends the last line.
    // DisplayType holds the screen mode in force.
    TSettings finish();

  private:
    void addByte(char byte);
    void endLine();
    std::size_t lineCapacity() const;

    TSettings settings_;
    std::string line_;
    int lineNumber_ = 1;
    bool afterCr_ = false;
    bool ended_ = false;
};

// The settings held by `bytes`, a whole configuration file; DisplayType holds
// the screen mode in force (the file's keyword, else `detectedMode`).
TSettings parseSettings(std::string_view bytes, std::uint16_t detectedMode);

// The 24 lines of the configuration file for `settings`, the header dated `dateStamp`.
std::string formatSettings(const TSettings& settings, std::string_view dateStamp);

}  // namespace tambrilo
