#include "app/shell_app.h"
#include "settings/config_file.h"
#include "settings/directory_dialog.h"
#include "settings/external_programs_dialog.h"
#include "settings/swap_dialog.h"
#include "settings/video_dialog.h"

// The commands of the Options menu.

namespace tambrilo {

void TShellApp::DirectorySetup() {
    RunDirectorySetup(*this);
}

void TShellApp::ExternalPrograms() {
    RunExternalPrograms(*this);
}

void TShellApp::SwappingOptions() {
    RunSwappingOptions(*this);
}

void TShellApp::VideoConfiguration() {
    RunVideoConfiguration(*this);
}

// Writes the settings to the configuration file and says nothing when that
// succeeds; an I/O error ends the program with its runtime error.
void TShellApp::SaveSettings() {
    SaveSettingsFile();
}

}  // namespace tambrilo
