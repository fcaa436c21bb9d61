#pragma once

#include "ui/application.h"

namespace tambrilo {

// The set-up check made once at start: warns when PGP's directory is not
// known, and when a keyring file is missing from the keyring directory.
void CheckSetup(ui::Application& app);

}  // namespace tambrilo
