#pragma once

#include <string_view>

// Running outside programs on the plain terminal. Both operations hand the
// terminal to the child, wait until it has ended and take the screen back as
// it was; failures to start are reported on the plain terminal only.

namespace tambrilo {

// The environment variable that names the user's shell.
inline constexpr const char* kCommandInterpreter = "SHELL";

// Runs PGP (GetPgpDir + "/" + GetPgpExeName) with the words of `arguments`,
// the keyring directory current while it runs, and waits for a key before
// the screen returns.
void RunPgp(std::string_view arguments);

// Runs `commandLine` through the user's shell ($SHELL -c commandLine).
void RunCommand(std::string_view commandLine);

}  // namespace tambrilo
