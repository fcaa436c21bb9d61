/*
 * Runs commands on the chosen file from within a standard file dialog. The constructor adds the
 * buttons, and their commands arrive in handleEvent, which looks them up in the action table and
 * calls the matching function. For opening a file, openCommand picks the command from the dialog's
 * purpose and the name's ending. SelectedFile is shared by the whole program and is set before an
 * action runs.
 */
#include "files/file_select_dialog.h"

#include <utility>

#include "files/file_actions.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/input_line.h"
#include "ui/path_name.h"
#include "util/equal_no_case.h"

namespace tambrilo {

std::string SelectedFile;

namespace {

constexpr const char* kTitle = "File Selection";
constexpr const char* kNameLabel = "~N~ame";
// No other control of the shell keeps a history list.
constexpr int kNameHistoryId = 1;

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
        // The name must be longer than the ending, which keeps the subtraction from wrapping and
        // leaves out a file named just ".pgp". For "a.PGP" the last four of five characters are
        // compared, and case does not matter.
        if (name.size() > ending.size() &&
            util::EqualNoCase(name.substr(name.size() - ending.size()), ending)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string FileNamePart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "/tmp/a.asc" gives "a.asc"; a path that ends in a slash gives an empty name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

TFileSelectDialog::TFileSelectDialog(FileSelectPurpose purpose, FileActionTable actions)
    : ui::FileDialog(kFileWildcard, kTitle, kNameLabel, kNameHistoryId),
      purpose_(purpose),
      actions_(std::move(actions)) {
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

const FileActionEntry* TFileSelectDialog::actionFor(ui::Command command) const {
    for (const FileActionEntry& entry : actions_) {
        if (entry.command == command) {
            return &entry;
        }
    }
    return nullptr;
}

void TFileSelectDialog::handleEvent(ui::Event& event) {
    ui::FileDialog::handleEvent(event);
    if (event.type != ui::EventType::Command) {
        return;
    }
    // Set before the table lookup, so commands without an entry change it too.
    SelectedFile = fileName();
    const FileActionEntry* entry = actionFor(event.command);
    if (entry == nullptr) {
        return;
    }
    if (ui::trimBlanks(nameLine()->text()).empty()) {
        event.clear();  // no file is chosen: nothing to act on
        return;
    }
    rememberName();
    if (ui::Application* app = application()) {
        entry->action(*app, SelectedFile);
    }
    event.clear();
    rereadInPlace();
}

}  // namespace tambrilo
