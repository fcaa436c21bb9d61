#include "app/shell_app.h"

// The Options menu's dialogs; they come with the option-dialog work.

namespace tambrilo {

void TShellApp::DirectorySetup() {}
void TShellApp::ExternalPrograms() {}
void TShellApp::SwappingOptions() {}
void TShellApp::VideoConfiguration() {}
void TShellApp::SaveSettings() {}

}  // namespace tambrilo
