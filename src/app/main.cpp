#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/start_up.h"
#include "os/signals.h"
#include "os/terminal_check.h"
#include "ui/ncurses_backend.h"
#include "util/visible_text.h"

// Tambrilo: the full-screen shell for PGP. Apart from --help and --version,
// command-line arguments are ignored.

namespace {

// Answers --help, --version and unknown options with the exit code; -1
// when the shell is to run.
int answerCommandLine(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const tambrilo::CommandLineChoice choice = tambrilo::parseCommandLine(args);
    switch (choice.action) {
        case tambrilo::CommandLineAction::ShowHelp:
            std::fputs(tambrilo::usageText().c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case tambrilo::CommandLineAction::ShowVersion:
            std::fputs(tambrilo::versionText().c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        case tambrilo::CommandLineAction::RefuseOption:
            std::fprintf(stderr, "tambrilo: unknown option %s\n\n%s",
                         util::visibleText(choice.option).c_str(), tambrilo::usageText().c_str());
            return tambrilo::kUsageExitCode;
        case tambrilo::CommandLineAction::RunShell:
            break;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = answerCommandLine(argc, argv); answered >= 0) {
        return answered;
    }
    if (const auto problem = os::terminalProblem()) {
        std::fprintf(stderr, "tambrilo: %s\n", problem->c_str());
        return 1;
    }
    os::installSignalHandlers();
    int code = 0;
    try {
        ui::NcursesBackend backend;
        code = tambrilo::runShell(backend);
    } catch (const std::exception& error) {
        // The backend is gone by now, and the terminal is back as it was.
        std::fprintf(stderr, "tambrilo: %s\n", error.what());
        return 1;
    }
    return code;
}
