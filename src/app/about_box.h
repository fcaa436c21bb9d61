#pragma once

#include "ui/application.h"

namespace tambrilo {

// The About box: a timed greeting while StartingUp, a modal box afterwards.
void ShowAbout(ui::Application& app);

}  // namespace tambrilo
