#pragma once

#include "ui/application.h"

// The user's own programs that the shell starts without a file: the
// interactive sub-shell and the message editor.

namespace tambrilo {

// The text of the error box when no message editor is set.
inline constexpr const char* kNoMessageEditorText = "No message-editor installed.";

// Runs the user's shell interactively: $SHELL -c $SHELL.
void runDosShell();

// Runs MessageEditorCmd unchanged when it is not empty (blanks only count as
// a command); returns false, running nothing, when it is empty.
bool runMessageEditor();

// File > Dosshell.
void DosShell(ui::Application& app);
// File > Message editor: the editor, or an error box when none is set.
void editMessage(ui::Application& app);

}  // namespace tambrilo
