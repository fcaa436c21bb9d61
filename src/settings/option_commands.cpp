#include "app/shell_app.h"
#include "settings/config_file.h"
#include "settings/directory_dialog.h"
#include "settings/external_programs_dialog.h"
#include "settings/save_failure_box.h"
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
// succeeds; a failure is shown in a box, and the shell goes on with its
// settings as they are.
void TShellApp::SaveSettings() {
    if (const auto failure = SaveSettingsFile()) {
        ShowSaveFailure(*this, *failure);
    }
}

}  // namespace tambrilo
