#include <cstdio>
#include <exception>

#include "app/start_up.h"
#include "os/signals.h"
#include "os/terminal_check.h"
#include "ui/ncurses_backend.h"

// Tambrilo: the full-screen shell for PGP. Command-line arguments are ignored.

int main() {
    if (const auto problem = os::terminalProblem()) {
        std::fprintf(stderr, "tambrilo: %s\n", problem->c_str());
        return 1;
    }
    os::installSignalHandlers();
    int code = 0;
    try {
        ui::NcursesBackend backend;
        code = tambrilo::RunShell(backend);
    } catch (const std::exception& error) {
        // The backend is gone by now, and the terminal is back as it was.
        std::fprintf(stderr, "tambrilo: %s\n", error.what());
        return 1;
    }
    return code;
}
