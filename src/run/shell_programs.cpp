/*
 * Starts the user's shell or message editor through RunCommand, and shows an error box when no
 * editor command is set.
 */
#include "run/shell_programs.h"

#include "os/environment.h"
#include "run/program_runner.h"
#include "settings/program_fallback.h"
#include "ui/message_box.h"

namespace tambrilo {

void runDosShell() {
    // The shell's own path is the command line, so the inner shell gets no command of its own and
    // reads from the terminal.
    RunCommand(os::environmentVariable(kCommandInterpreter).value_or(""));
}

bool runMessageEditor() {
    const std::string command = commandLineInEffect(ExternalProgram::MessageEditor);
    if (command.empty()) {
        return false;
    }
    RunCommand(command);
    return true;
}

void DosShell(ui::Application& /*app*/) {
    runDosShell();
}

void editMessage(ui::Application& app) {
    if (!runMessageEditor()) {
        ui::messageBox(app, kNoMessageEditorText, ui::MessageKind::Error, ui::mb::kOk);
    }
}

}  // namespace tambrilo
