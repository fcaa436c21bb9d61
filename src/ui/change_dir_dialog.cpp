/*
 * Lets the user pick a directory by typing or through the tree, and makes it current on OK.
 * Buttons and tree report through commands that command() sorts out: Chdir, Revert and a tree
 * choice go through moveTree(), which only changes what is shown, while accept() changes the
 * process's directory. Both check the directory first, and a refused one leaves the dialog open as
 * it was.
 */
#include "ui/change_dir_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include "os/current_dir.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/directory_reader.h"
#include "ui/directory_tree.h"
#include "ui/history.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/path_name.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {

constexpr std::string_view kDialogTitle = "Change Directory";
constexpr std::string_view kInvalidDirectory = "Invalid directory.";

// Whether `path` is a directory that the process may make current.
bool canEnter(const std::string& path) {
    struct stat st {};
    // An embedded NUL is refused first: c_str() would end there, and a shorter path than the one
    // given would be tested.
    return path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string startingDirectory() {
    const std::string current = os::currentDirectory();
    return current.empty() ? std::string("/") : normalisePath(current);
}

}  // namespace

ChangeDirDialog::ChangeDirDialog(int historyId)
    : Dialog({15, 2, 65, 19}, kDialogTitle), start_(startingDirectory()) {
    setCentred(true);
    name_ = add<InputLine>(Rect{3, 3, 35, 4}, kNameCapacity);
    add<Label>(Rect{2, 2, 19, 3}, "Directory ~n~ame", name_);
    add<History>(Rect{35, 3, 38, 4}, name_, historyId);
    auto* bar = add<ScrollBar>(Rect{35, 6, 36, 15});
    tree_ = add<DirectoryTree>(Rect{3, 6, 35, 15}, bar);
    add<Label>(Rect{2, 5, 19, 6}, "Directory ~t~ree", tree_);
    add<Button>(Rect{38, 6, 48, 8}, "~O~K", cmDirOK, true);
    add<Button>(Rect{38, 9, 48, 11}, "~C~hdir", cmDirChdir);
    add<Button>(Rect{38, 12, 48, 14}, "~R~evert", cmDirRevert);
    tree_->setChooseCommand(cmDirChosen);
    // Needs name_ and tree_ to be set already, as it writes to both.
    showDirectory(start_);
    focusFirst();
}

ChangeDirDialog::~ChangeDirDialog() = default;

const std::string& ChangeDirDialog::treeDirectory() const {
    return tree_->directory();
}

std::string ChangeDirDialog::typedDirectory() const {
    const std::string& text = name_->text();
    // While the line still reads as showDirectory() left it, the exact directory is used, because
    // trimming would spoil a name that begins or ends with blanks. Edited text is trimmed.
    const std::string name =
        !chosen_.empty() && text == shown_ ? chosen_ : std::string(trimBlanks(text));
    return absolutePath(name, treeDirectory());
}

void ChangeDirDialog::showDirectory(const std::string& directory) {
    // A false result means that the list was cut short, so the directory is still taken as the one
    // shown.
    if (!tree_->show(directory)) {
        reportTooMany();
    }
    chosen_ = directory;
    name_->setText(directory);
    // Read back from the line instead of copied from `directory`, so the comparison in
    // typedDirectory() holds even if the line keeps the text differently.
    shown_ = name_->text();
}

void ChangeDirDialog::refuse() {
    if (Application* app = application()) {
        messageBox(*app, kInvalidDirectory, MessageKind::Error, mb::kOk);
    }
}

void ChangeDirDialog::reportTooMany() {
    if (Application* app = application()) {
        messageBox(*app, kTooManyFilesText, MessageKind::Warning, mb::kOk);
    } else {
        tooManyPending_ = true;  // shown when the dialog is on the screen
    }
}

void ChangeDirDialog::focusChanged(bool on) {
    Dialog::focusChanged(on);
    if (on && tooManyPending_ && application() != nullptr) {
        // Cleared before the box opens, so that a focus change while it is up cannot show it a
        // second time.
        tooManyPending_ = false;
        reportTooMany();
    }
}

bool ChangeDirDialog::moveTree(std::string directory) {  // a copy: the tree renews its entries
    if (!canEnter(directory)) {
        refuse();
        return false;
    }
    showDirectory(directory);
    return true;
}

void ChangeDirDialog::accept() {
    const std::string directory = typedDirectory();
    // changeDirectory() can still fail after the check, so its result decides too; the dialog ends
    // only after a change that worked.
    if (!canEnter(directory) || os::changeDirectory(directory) != 0) {
        refuse();
        return;
    }
    if (modal()) {
        endModal(cmOK);
    }
}

bool ChangeDirDialog::command(Command c) {
    switch (c) {
        case cmOK:
        case cmDirOK:
            accept();
            return true;
        case cmDirChdir:
            moveTree(typedDirectory());
            return true;
        case cmDirRevert:
            moveTree(start_);
            return true;
        case cmDirChosen:
            moveTree(tree_->entryPath(tree_->focusedItem()));
            return true;
        default:
            return false;
    }
}

void ChangeDirDialog::handleEvent(Event& event) {
    // OK changes the directory before the dialog may end.
    if (event.isCommand(cmOK) && command(cmOK)) {
        event.clear();
        return;
    }
    Dialog::handleEvent(event);
    // Looked at after the base class has run, since a button pressed there turns this same event
    // into its command.
    if (event.type == EventType::Command && command(event.command)) {
        event.clear();
    }
}

}  // namespace ui
