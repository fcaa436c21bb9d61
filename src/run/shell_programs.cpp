#include "run/shell_programs.h"

#include "os/environment.h"
#include "run/program_runner.h"
#include "settings/settings.h"
#include "ui/message_box.h"

namespace tambrilo {

void RunDosShell() {
    RunCommand(os::environmentVariable(CommandInterpreter).value_or(""));
}

bool RunMessageEditor() {
    const std::string& command = Settings.ExternalProgramData.MessageEditorCmd;
    if (command.empty()) {
        return false;
    }
    RunCommand(command);
    return true;
}

void DosShell(ui::Application& /*app*/) {
    RunDosShell();
}

void editMessage(ui::Application& app) {
    if (!RunMessageEditor()) {
        ui::messageBox(app, NoMessageEditorText, ui::MessageKind::Error, ui::mb::OK);
    }
}

}  // namespace tambrilo
