/*
 * Ties a name line, a file list and an information pane together, so that a move in the list can
 * show in the other two. The list reports through its callback to entryFocused(), which fills the
 * pane and, by way of showName(), the name line. Keys and choices enter at handleEvent() and end
 * in listDirectory() or openFile(), whose outcome travels back in the same event. chosen_ and
 * shown_ are a pair that fileName() relies on: code that rewrites the name line must set both or
 * clear chosen_.
 */
#include "ui/file_dialog.h"

#include <sys/stat.h>

#include <optional>

#include "os/current_dir.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/directory_reader.h"
#include "ui/file_info_pane.h"
#include "ui/file_list.h"
#include "ui/history.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/path_name.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {

constexpr std::string_view kFilesLabel = "~F~iles";
constexpr std::string_view kCancelTitle = "~C~ancel";

bool isWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    // stat() reads only up to the first NUL byte, so a path holding one would be tested under a
    // shorter name; it counts as no directory.
    return path.find('\0') == std::string::npos && stat(path.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

}  // namespace

FileDialog::FileDialog(std::string_view wildcard, std::string_view title,
                       std::string_view nameLabel, int historyId)
    : Dialog({15, 1, 64, 20}, title), historyId_(historyId), wildcard_(wildcard) {
    setCentred(true);
    name_ = add<InputLine>(Rect{3, 3, 31, 4}, kNameCapacity);
    add<Label>(Rect{2, 2, 7, 3}, nameLabel, name_);
    add<History>(Rect{31, 3, 34, 4}, name_, historyId_);
    auto* bar = add<ScrollBar>(Rect{3, 14, 34, 15});
    list_ = add<FileList>(Rect{3, 6, 34, 14}, bar);
    add<Label>(Rect{2, 5, 8, 6}, kFilesLabel, list_);
    add<Button>(Rect{35, 3, 46, 5}, kCancelTitle, cmCancel);
    pane_ = add<FileInfoPane>(Rect{1, 16, 48, 18});
    list_->setChooseCommand(cmFileChosen);
    // Connected after pane_ is set, because entryFocused() uses it.
    list_->onFocusChanged = [this](std::size_t) { entryFocused(); };
    focusFirst();
}

FileDialog::~FileDialog() = default;

const std::string& FileDialog::directory() const {
    return list_->directory();
}

std::string FileDialog::fileName() const {
    const std::string& text = name_->text();
    // A 90-byte name leaves 79 bytes in the line and in shown_, while chosen_ keeps all 90. Once
    // the user edits the line it differs from shown_, and the typed text counts instead.
    const std::string name =
        !chosen_.empty() && text == shown_ ? chosen_ : std::string(trimBlanks(text));
    return absolutePath(name, directory());
}

void FileDialog::readDirectory(std::string_view wildcard) {
    wildcard_ = wildcard;
    std::string current = os::currentDirectory();
    if (current.empty()) {  // the current directory is gone: stay where the list is
        current = directory().empty() ? std::string("/") : directory();
    }
    listDirectory(normalisePath(current));
}

void FileDialog::listDirectory(const std::string& path) {
    const bool complete = list_->read(path, wildcard_);
    // An empty list reports no focused entry, so the pane would otherwise go on showing the
    // previous directory.
    if (list_->count() == 0) {
        pane_->show(path, wildcard_, nullptr);
    }
    if (!complete) {
        reportTooMany();
    }
}

void FileDialog::rereadInPlace() {
    // Copied before the read, because the list moves its highlight while reading and
    // entryFocused() may then overwrite all three.
    const std::string text = name_->text();
    const std::string chosen = chosen_;
    const std::string shown = shown_;
    const std::string path = fileName();
    const std::size_t slash = path.rfind('/');
    // For "/notes" the slash is at 0 and the directory is "/", not an empty text; for
    // "/home/ann/a.txt" it is at 9, which gives "/home/ann".
    const bool here = path.substr(0, slash == 0 ? 1 : slash) == directory();
    const std::string name = path.substr(slash + 1);
    const bool listedBefore = here && list_->holds(name);
    listDirectory(directory());
    if (here && list_->focusName(name)) {
        name_->setText(text);
        chosen_ = chosen;
        shown_ = shown;
        return;
    }
    if (listedBefore) {
        // The named file is gone (an action wiped it): the highlight goes
        // to its neighbour, and the name line names nothing, so that the
        // next action cannot take a file the user did not choose.
        list_->focusPlaceOf(name);
        // Comes after the move, which may have put the neighbour's name into the line.
        showName("");
        return;
    }
    name_->setText(text);
    chosen_ = chosen;
    shown_ = shown;
}

void FileDialog::reportTooMany() {
    if (Application* app = application()) {
        messageBox(*app, kTooManyFilesText, MessageKind::Warning, mb::kOk);
    } else {
        tooManyPending_ = true;  // shown when the dialog is on the screen
    }
}

void FileDialog::focusChanged(bool on) {
    // The dialog coming back to the front is no move in the list: the name
    // line keeps what it holds.
    comingBack_ = true;
    Dialog::focusChanged(on);
    comingBack_ = false;
    if (on && tooManyPending_ && application() != nullptr) {
        // Cleared first, so that a focus change while the message is up does not bring it again.
        tooManyPending_ = false;
        reportTooMany();
    }
}

void FileDialog::rememberName() const {
    addHistory(historyId_, name_->text());
}

void FileDialog::showName(const std::string& name) {
    chosen_ = name;
    name_->setText(name);
    // Read back from the line, which may hold less than the whole name.
    shown_ = name_->text();
}

void FileDialog::entryFocused() {
    const std::optional<DirEntry> e = list_->focusedEntry();
    pane_->show(directory(), wildcard_, e ? &*e : nullptr);
    // A focused name line belongs to the user's typing and is left alone; the pane is brought up
    // to date in either case.
    if (e && !name_->focused() && !comingBack_) {
        showName(e->directory ? joinPath(e->name, wildcard_) : std::string(e->name));
    }
}

Command FileDialog::openCommand(const std::string&) const {
    return cmOK;
}

void FileDialog::openFile(const std::string& path, Event& event) {
    const Command command = openCommand(path);
    if (endsDialog(command)) {
        event.clear();
        if (modal()) {
            endModal(command);
        }
    } else {
        // The command replaces the key or click in the caller's event, so it goes on to whoever
        // looks at the event next, with this dialog as info.
        event = Event::commandEvent(command, this);
    }
}

void FileDialog::chooseEntry(Event& event) {
    event.clear();
    const std::optional<DirEntry> e = list_->focusedEntry();
    if (!e) {
        return;
    }
    if (e->directory) {
        listDirectory(absolutePath(e->name, directory()));
        return;
    }
    showName(std::string(e->name));
    openFile(fileName(), event);
}

void FileDialog::enterName(Event& event) {
    event.clear();
    const std::string text(trimBlanks(name_->text()));
    if (text.empty()) {
        return;
    }
    if (isWildcard(text)) {
        const std::size_t slash = text.rfind('/');
        const std::string where = slash == std::string::npos ? "." : text.substr(0, slash + 1);
        wildcard_ = slash == std::string::npos ? text : text.substr(slash + 1);
        listDirectory(absolutePath(where, directory()));
        showName(wildcard_);
        return;
    }
    const std::string path = fileName();
    if (isDirectory(path)) {
        listDirectory(path);
        showName(wildcard_);
        return;
    }
    openFile(path, event);
}

void FileDialog::setData(const DataRecord& record, std::size_t& next) {
    Dialog::setData(record, next);
    chosen_.clear();
    const std::string text = name_->text();
    if (isWildcard(text)) {
        // Made current before the listing, because entryFocused() would replace the wildcard in a
        // name line without the focus.
        setCurrent(name_);
        readDirectory(trimBlanks(text));
    }
}

void FileDialog::handleEvent(Event& event) {
    if (event.isKey(kb::kEnter) && current() == name_) {
        enterName(event);
        return;
    }
    if (event.isKey(kb::kCtrlR)) {
        event.clear();
        rereadInPlace();
        return;
    }
    Dialog::handleEvent(event);
    // The list's choice comes back in this same event; the test of info keeps out the same command
    // from another sender.
    if (event.isCommand(cmFileChosen) && event.info == list_) {
        chooseEntry(event);
    }
}

}  // namespace ui
