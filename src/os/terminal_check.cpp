/*
 * Finds the first reason why a full-screen program cannot run here and words it for the user. The
 * descriptor checks come first, then TERM is looked up in terminfo and the loaded entry is asked
 * for cursor addressing. The type's name passes through printable() on its way into a message.
 */
#include "os/terminal_check.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace os {

namespace {

// The name as it may be shown: control characters become '?'.
std::string printable(const char* text) {
    std::string out(text);
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return out;
}

bool canAddressCursor() {
    char cup[] = "cup";
    const char* value = tigetstr(cup);
    // tigetstr() answers null for a capability the terminal lacks and -1 for a name that is no
    // string capability.
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

std::optional<std::string> terminalTypeProblem(const char* term) {
    if (term == nullptr || *term == '\0') {
        return "the TERM environment variable is not set";
    }
    int error = 0;
    // With an error pointer setupterm reports instead of printing.
    if (setupterm(term, STDOUT_FILENO, &error) != OK) {
        if (error == 0) {
            return "terminal type '" + printable(term) + "' is not known to terminfo";
        }
        return "no terminfo database was found for terminal type '" + printable(term) + "'";
    }
    const bool usable = canAddressCursor();
    // setupterm() allocated this entry, so it is freed on both outcomes, but only after the
    // capability was looked up in it.
    del_curterm(cur_term);
    if (!usable) {
        return "terminal type '" + printable(term) + "' cannot position the cursor";
    }
    return std::nullopt;
}

std::optional<std::string> terminalProblem() {
    if (isatty(STDIN_FILENO) == 0) {
        return "standard input is not a terminal";
    }
    if (isatty(STDOUT_FILENO) == 0) {
        return "standard output is not a terminal";
    }
    return terminalTypeProblem(std::getenv("TERM"));
}

}  // namespace os
