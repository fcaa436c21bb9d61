#include "files/file_select_dialog.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "files/decrypt_dialog.h"
#include "files/encrypt_dialog.h"
#include "files/file_actions.h"
#include "keys/add_keys_dialog.h"
#include "os/unique_fd.h"
#include "run/argument_words.h"
#include "run/program_runner.h"
#include "settings/program_fallback.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/input_line.h"
#include "ui/message_box.h"
#include "ui/path_name.h"
#include "util/equal_no_case.h"

namespace tambrilo {

std::string SelectedFile;

namespace {

constexpr const char* kTitle = "File Selection";
constexpr const char* kNameLabel = "~N~ame";
// No other control of the shell keeps a history list.
constexpr int kNameHistoryId = 1;

constexpr const char* kNoViewerText = "No external viewer installed.";
constexpr const char* kNoEditorText = "No external editor installed.";
constexpr const char* kCannotReadText = "Cannot read ";

struct ActionButton {
    ui::Rect bounds;
    const char* title;
    ui::Command command;
};

constexpr ActionButton kActionButtons[] = {
    {{35, 5, 46, 7}, "~A~dd key", cmAddKey},   {{35, 7, 46, 9}, "~E~ncrypt", cmEncrypt},
    {{35, 9, 46, 11}, "~D~ecrypt", cmDecrypt}, {{35, 11, 46, 13}, "~V~iew", cmViewFile},
    {{35, 13, 46, 15}, "~O~pen", cmEditFile},
};

// Names that hold PGP data: opening one decrypts it (or checks its signature).
constexpr const char* kPgpDataEndings[] = {".pgp", ".asc", ".gpg", ".sig"};

bool isPgpData(std::string_view name) {
    for (const std::string_view ending : kPgpDataEndings) {
        if (name.size() > ending.size() &&
            util::EqualNoCase(name.substr(name.size() - ending.size()), ending)) {
            return true;
        }
    }
    return false;
}

bool isAction(ui::Command command) {
    for (const ActionButton& b : kActionButtons) {
        if (b.command == command) {
            return true;
        }
    }
    return false;
}

// errno of opening `path` to read it, 0 when it can be read. A FIFO does
// not keep the check waiting.
int readError(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return ENOENT;
    }
    const os::UniqueFd fd = os::openFile(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    return fd ? 0 : errno;
}

}  // namespace

std::string FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

TFileSelectDialog::TFileSelectDialog(FileSelectPurpose purpose)
    : ui::FileDialog(kFileWildcard, kTitle, kNameLabel, kNameHistoryId), purpose_(purpose) {
    for (const ActionButton& b : kActionButtons) {
        add<ui::Button>(b.bounds, b.title, b.command);
    }
}

ui::Command TFileSelectDialog::openCommand(const std::string& path) const {
    if (purpose_ == FileSelectPurpose::AddKeys) {
        return cmAddKey;
    }
    return isPgpData(FileNamePart(path)) ? cmDecrypt : cmEncrypt;
}

void TFileSelectDialog::handleEvent(ui::Event& event) {
    ui::FileDialog::handleEvent(event);
    if (event.type != ui::EventType::Command) {
        return;
    }
    SelectedFile = fileName();
    if (!isAction(event.command)) {
        return;
    }
    if (ui::trimBlanks(nameLine()->text()).empty()) {
        event.clear();  // no file is chosen: nothing to act on
        return;
    }
    rememberName();
    runAction(event.command);
    event.clear();
    rereadInPlace();
}

void TFileSelectDialog::runAction(ui::Command command) {
    switch (command) {
        case cmAddKey:
            AddKeysDialog(FileNamePart(SelectedFile));
            break;
        case cmEncrypt:
            EncryptOptions(SelectedFile);
            break;
        case cmDecrypt:
            DecryptOptions(SelectedFile);
            break;
        case cmViewFile:
            if (const int error = readError(SelectedFile); error != 0) {
                tell(kCannotReadText + SelectedFile + ": " + std::strerror(error));
                break;
            }
            runExternal(commandLineInEffect(ExternalProgram::Viewer), kNoViewerText);
            break;
        case cmEditFile:
            runExternal(commandLineInEffect(ExternalProgram::Editor), kNoEditorText);
            break;
        default:
            break;
    }
}

void TFileSelectDialog::tell(std::string_view text) {
    if (ui::Application* app = application()) {
        ui::messageBox(*app, text, ui::MessageKind::Error, ui::mb::kOk);
    }
}

void TFileSelectDialog::runExternal(const std::string& command, std::string_view missingText) {
    if (command.empty()) {
        tell(missingText);
        return;
    }
    RunCommand(command + " " + shellQuote(SelectedFile));
}

void TFileSelectDialog::EncryptOptions(const std::string& fileName) {
    if (ui::Application* app = application()) {
        openEncryptOptions(*app, fileName);
    }
}

void TFileSelectDialog::DecryptOptions(const std::string& fileName) {
    if (ui::Application* app = application()) {
        openDecryptOptions(*app, fileName);
    }
}

void TFileSelectDialog::AddKeysDialog(const std::string& name) {
    if (ui::Application* app = application()) {
        executeAddKeysDialog(*app, name, SelectedFile);
    }
}

}  // namespace tambrilo
