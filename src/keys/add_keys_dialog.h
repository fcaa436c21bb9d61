#pragma once

#include <string>

#include "ui/application.h"

namespace tambrilo {

// Asks for the keyring and has PGP add the keys in `file` to it; `name` is
// shown in the title.
void executeAddKeysDialog(ui::Application& app, const std::string& name, const std::string& file);

}  // namespace tambrilo
