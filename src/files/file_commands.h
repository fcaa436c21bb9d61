#pragma once

#include "ui/application.h"

// The File menu's dialogs and Key > Add a key, which picks its key file in
// the same file dialog.

namespace tambrilo {

// File > Select: the file-selection dialog, opened on "*.*".
void FileSelection(ui::Application& app);
// Key > Add a key: the file-selection dialog, where opening a file adds its keys.
void selectKeyFile(ui::Application& app);
// File > Change dir: changes the current directory.
void ChangeDir(ui::Application& app);

}  // namespace tambrilo
