#include "run/shell_programs.h"

#include <cstdlib>

#include "run/program_runner.h"
#include "settings/settings.h"

namespace tambrilo {

void RunDosShell() {
    const char* shell = std::getenv("SHELL");
    RunCommand(shell != nullptr ? shell : "");
}

bool RunMessageEditor() {
    const std::string& command = Settings.ExternalProgramData.MessageEditorCmd;
    if (command.empty()) {
        return false;
    }
    RunCommand(command);
    return true;
}

}  // namespace tambrilo
