#pragma once

#include <string>

#include "ui/application.h"

// What the file-selection dialog's action buttons open, for the file (or
// name) it hands over. Each runs its own modal dialog on the desktop and, when
// the user confirms, PGP.

namespace tambrilo {

// Encryption options for `fileName`, then PGP.
void OpenEncryptOptions(ui::Application& app, const std::string& fileName);
// Decryption options for `fileName`, then PGP.
void OpenDecryptOptions(ui::Application& app, const std::string& fileName);
// Adds the keys of SelectedFile to a keyring; `name` is shown in the title.
void OpenAddKeysDialog(ui::Application& app, const std::string& name);

}  // namespace tambrilo
