#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/commands.h"

// What the file-selection dialog does for each of its action buttons: the
// operation that carries the action out on the chosen file, as the shell's
// command table maps a command to the entry point of a subsystem.

namespace tambrilo {

// An action on `file`, the whole path of the chosen file (SelectedFile).
using FileAction = void (*)(ui::Application& app, const std::string& file);

struct FileActionEntry {
    ui::Command command;
    std::function<void(ui::Application&, const std::string&)> action;
};

using FileActionTable = std::vector<FileActionEntry>;

// The five actions: Add key, Encrypt, Decrypt, View and Open.
FileActionTable fileActions();

// Add key: the add-keys dialog for `file`, its title naming the file by its
// name part (FileNamePart).
void AddKeysDialog(ui::Application& app, const std::string& file);
// View: the viewer setting (or what stands in for an empty one) on `file`;
// an error box when there is none or the file cannot be read.
void viewFile(ui::Application& app, const std::string& file);
// Open: the editor setting (or what stands in for an empty one) on `file`;
// an error box when there is none.
void editFile(ui::Application& app, const std::string& file);

}  // namespace tambrilo
