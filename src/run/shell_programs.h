#pragma once

#include "ui/application.h"

// The user's own programs that the shell starts without a file: the
// interactive sub-shell and the message editor.

namespace tambrilo {

// The text of the error box when no message editor is set or found.
inline constexpr const char* kNoMessageEditorText = "No message-editor installed.";

// Runs the user's shell interactively: $SHELL -c $SHELL.
void runDosShell();

// Runs MessageEditorCmd unchanged when it is not empty (blanks only count as
// a command), else its fallback (sensible-editor, $VISUAL, $EDITOR) the same
// way, with no file name; returns false, running nothing, when there is none.
bool runMessageEditor();

// File > Dosshell.
void DosShell(ui::Application& app);
// File > Message editor: the editor, or an error box when none is set.
void editMessage(ui::Application& app);

}  // namespace tambrilo
