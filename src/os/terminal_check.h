#pragma once

#include <optional>
#include <string>

namespace os {

// Why the full-screen layer cannot run on this terminal, as one line for the
// error message; nullopt when it can: standard input and output are
// terminals, TERM is set, and terminfo knows it as a screen terminal.
std::optional<std::string> terminalProblem();

// The TERM part of that check alone, for the type `term` (nullptr: unset).
std::optional<std::string> terminalTypeProblem(const char* term);

}  // namespace os
