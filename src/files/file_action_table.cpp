/*
 * Carries out the file-selection dialog's actions on the chosen file. The table leads from a
 * button's command to a function; encrypting, decrypting and adding keys open dialogs of their
 * own, while viewing and editing build a shell command from the program in effect and the quoted
 * path, or show an error box.
 */
#include "files/file_action_table.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "files/decrypt_dialog.h"
#include "files/encrypt_dialog.h"
#include "files/file_actions.h"
#include "files/file_select_dialog.h"
#include "keys/add_keys_dialog.h"
#include "os/unique_fd.h"
#include "run/argument_words.h"
#include "run/program_runner.h"
#include "settings/program_fallback.h"
#include "ui/message_box.h"

namespace tambrilo {
namespace {

constexpr const char* kNoViewerText = "No external viewer installed.";
constexpr const char* kNoEditorText = "No external editor installed.";
constexpr const char* kCannotReadText = "Cannot read ";

void tell(ui::Application& app, std::string_view text) {
    ui::messageBox(app, text, ui::MessageKind::Error, ui::mb::kOk);
}

// errno of opening `path` to read it, 0 when it can be read. A FIFO does
// not keep the check waiting.
int readError(const std::string& path) {
    // c_str() would end at the NUL, so "a\0b" would be tested as "a", another file.
    if (path.find('\0') != std::string::npos) {
        return ENOENT;
    }
    const os::UniqueFd fd = os::openFile(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // errno is read before fd's destructor runs, so closing cannot change it.
    return fd ? 0 : errno;
}

// Runs `command` on `file`, or says that the program is missing.
void runExternal(ui::Application& app, const std::string& command, const std::string& file,
                 std::string_view missingText) {
    if (command.empty()) {
        tell(app, missingText);
        return;
    }
    // Only the file is quoted; the command goes in as it stands, so it may carry arguments of its
    // own.
    RunCommand(command + " " + shellQuote(file));
}

}  // namespace

FileActionTable fileActions() {
    return {
        {cmAddKey, AddKeysDialog}, {cmEncrypt, EncryptOptions}, {cmDecrypt, DecryptOptions},
        {cmViewFile, viewFile},    {cmEditFile, editFile},
    };
}

// The name part comes first, for the title, and the whole path second, for the work.
void AddKeysDialog(ui::Application& app, const std::string& file) {
    executeAddKeysDialog(app, FileNamePart(file), file);
}

void viewFile(ui::Application& app, const std::string& file) {
    // Checked before the viewer is looked up, so an unreadable file is reported even when no
    // viewer is set.
    if (const int error = readError(file); error != 0) {
        tell(app, kCannotReadText + file + ": " + std::strerror(error));
        return;
    }
    runExternal(app, commandLineInEffect(ExternalProgram::Viewer), file, kNoViewerText);
}

// Unlike viewFile this does not test the file first; one that cannot be opened is left to the
// editor.
void editFile(ui::Application& app, const std::string& file) {
    runExternal(app, commandLineInEffect(ExternalProgram::Editor), file, kNoEditorText);
}

}  // namespace tambrilo
