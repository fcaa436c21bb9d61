#pragma once

#include <string>

#include "settings/config_file.h"

namespace ui {
class Application;
}

namespace tambrilo {

// The text that tells why Save options failed: what failed, the path (shown
// with visible stand-ins for control characters) and the system's message.
std::string saveFailureText(const SaveFailure& failure);

// Shows saveFailureText in an error box wide enough for a long path, and
// waits for Ok.
void showSaveFailure(ui::Application& app, const SaveFailure& failure);

// Options > Save options: writes the settings to the configuration file and
// says nothing when that succeeds; a failure is shown in a box, and the shell
// goes on with its settings as they are.
void SaveSettings(ui::Application& app);

}  // namespace tambrilo
