#pragma once

#include <string>
#include <vector>

// The shell's command line: --help and --version are answered without
// starting the screen; any other option is refused; words that are not
// options are ignored, as they always were.

namespace tambrilo {

enum class CommandLineAction { RunShell, ShowHelp, ShowVersion, RefuseOption };

struct CommandLineChoice {
    CommandLineAction action = CommandLineAction::RunShell;
    std::string option;  // the refused option
};

// What `args` (without the program name) ask for; the first option decides.
// A word starting with "-" is an option, except "-" itself; "--" ends the
// options.
CommandLineChoice parseCommandLine(const std::vector<std::string>& args);

// The usage: what Tambrilo is, its files and the environment it reads, with
// the places in use for this user now.
std::string usageText();

// "tambrilo VERSION".
std::string versionText();

// Exit codes.
inline constexpr int kUsageExitCode = 2;

}  // namespace tambrilo
