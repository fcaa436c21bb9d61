#include "app/shell_app.h"

// File selection and directory change; they come with the file dialogs.

namespace tambrilo {

void TShellApp::FileSelection() {}
void TShellApp::ChangeDir() {}

}  // namespace tambrilo
