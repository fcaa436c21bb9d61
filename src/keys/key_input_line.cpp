/*
 * Lets the user pick a key from a list instead of typing its user id. F3 or the hint's command
 * reaches handleEvent, which calls pickKey. That loads the keyring, runs the list modally and
 * gives the choice to insertChosenKeys, whose result is either put into the line or shown as a
 * note.
 */
#include "keys/key_input_line.h"

#include <ctime>

#include "keys/key_insertion.h"
#include "keys/key_list_dialog.h"
#include "ui/application.h"
#include "ui/message_box.h"

namespace tambrilo {
namespace {

constexpr const char* kHintText = "~F3~ Keys";

}  // namespace

TKeyInputLine::TKeyInputLine(const ui::Rect& bounds, std::size_t capacity,
                             std::function<std::string()> keyringFile, bool several)
    : ui::InputLine(bounds, capacity), keyringFile_(std::move(keyringFile)), several_(several) {}

ui::StatusItem TKeyInputLine::statusHint() const {
    return {kHintText, ui::kb::kF3, cmPickKey};
}

void TKeyInputLine::handleEvent(ui::Event& event) {
    // The key counts only while this line has the focus; the command is taken without that check.
    const bool key = event.isKey(ui::kb::kF3) && focused();
    if (key || event.isCommand(cmPickKey)) {
        event.clear();
        pickKey();
        return;
    }
    ui::InputLine::handleEvent(event);
}

bool TKeyInputLine::pickKey() {
    ui::Application* app = application();
    if (app == nullptr) {
        return false;
    }
    const std::string keyring = keyringFile_();
    TKeyListDialog dialog(TKeyList::load(keyring, std::time(nullptr)), keyring, several_);
    const bool chosen = app->execView(&dialog) == ui::cmOK && dialog.chosen().has_value();
    focus();
    if (!chosen) {
        return false;
    }
    // Rows and marks belong to the dialog's own list, so that list is used here and the keyring is
    // not loaded again.
    const TKeyInsertion result = insertChosenKeys(dialog.list(), dialog.focusedRow(),
                                                  *dialog.chosen(), text(), several_, capacity());
    if (!result.inserted()) {
        ui::messageBox(*app, result.note, ui::MessageKind::Information, ui::mb::kOk);
        return false;
    }
    // The text is the user's to go on typing after, not selected to be replaced.
    setSelectOnFocus(false);
    setText(result.text);
    setSelectOnFocus(true);
    return true;
}

}  // namespace tambrilo
