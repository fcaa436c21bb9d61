#pragma once

#include <string>

#include "settings/config_file.h"

namespace ui {
class Application;
}

namespace tambrilo {

// The text that tells why Save options failed: what failed, the path (shown
// with visible stand-ins for control characters) and the system's message.
std::string SaveFailureText(const SaveFailure& failure);

// Shows SaveFailureText in an error box wide enough for a long path, and
// waits for Ok.
void ShowSaveFailure(ui::Application& app, const SaveFailure& failure);

}  // namespace tambrilo
