#pragma once

#include <string>

// Where the configuration file lives: beside the program in portable mode
// (a regular TAMBRILO.CFG is there already), else in the user's
// configuration directory, $XDG_CONFIG_HOME/tambrilo or ~/.config/tambrilo.

namespace tambrilo {

inline constexpr const char* kConfigFileName = "TAMBRILO.CFG";

struct ConfigPlace {
    std::string path;       // the file; empty when no home directory is known
    std::string directory;  // the directory that holds it, without a trailing "/"
    bool portable = false;  // beside the program
};

// GetShellDir followed by the file name.
std::string portableConfigPath();

// $XDG_CONFIG_HOME/tambrilo when XDG_CONFIG_HOME is an absolute path (a
// relative one is ignored), else HOME/.config/tambrilo; empty without a home.
std::string userConfigDir();

// The place in use now: portable when portableConfigPath() names a regular
// file (a link to one counts), else the user's configuration directory.
ConfigPlace currentConfigPlace();

// currentConfigPlace().path.
std::string configFilePath();

}  // namespace tambrilo
