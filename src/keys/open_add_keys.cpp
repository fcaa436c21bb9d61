/*
 * Runs the add-keys dialog for the given name, passing SelectedFile along with it.
 */
#include "files/file_actions.h"
#include "files/file_select_dialog.h"
#include "keys/add_keys_dialog.h"

namespace tambrilo {

void OpenAddKeysDialog(ui::Application& app, const std::string& name) {
    ExecuteAddKeysDialog(app, name, SelectedFile);
}

}  // namespace tambrilo
