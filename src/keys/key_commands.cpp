#include "app/shell_app.h"

// The Key menu's dialogs; they come with the key-dialog work.

namespace tambrilo {

void TShellApp::KeyUserIdDialog(const std::string&, const std::string&) {}
void TShellApp::ExtractKeyDialog() {}
void TShellApp::SignKeyDialog(const std::string&, const std::string&) {}

}  // namespace tambrilo
