/*
 * Turns keys and commands into the ending of a modal dialog. An event goes through the window's
 * handling first, and what that leaves is then read as Esc, Enter or an ending command. The
 * default mark and the Enter key rely on the same button search, so they agree on the button.
 */
#include "ui/dialog.h"

#include "ui/button.h"

namespace ui {

Dialog::Dialog(const Rect& bounds, std::string_view title) : Window(bounds, title) {}

bool Dialog::endsDialog(Command command) {
    return command == cmOK || command == cmCancel || command == cmYes || command == cmNo;
}

Button* Dialog::defaultButton() const {
    Button* ok = nullptr;
    for (View* v : children()) {
        auto* b = dynamic_cast<Button*>(v);
        if (b == nullptr || !b->visible()) {
            continue;
        }
        if (b->isDefault()) {
            return b;
        }
        // The first visible Ok button is a fallback; the search goes on because a later button
        // made as default wins.
        if (ok == nullptr && b->command() == cmOK) {
            ok = b;
        }
    }
    return ok;
}

bool Dialog::showsAsDefault(const Button& button) const {
    if (defaultButton() != &button) {
        return false;
    }
    const auto* focusedButton = dynamic_cast<const Button*>(current());
    return focusedButton == nullptr || focusedButton == &button;
}

void Dialog::handleEvent(Event& event) {
    if (event.isCommand(cmClose)) {
        event = Event::commandEvent(cmCancel);
    }
    Window::handleEvent(event);
    if (event.isKey(kb::kEsc)) {
        event = Event::commandEvent(cmCancel);
    } else if (event.isKey(kb::kEnter)) {
        // The focused button took Enter already; else the default one.
        if (const Button* b = defaultButton()) {
            b->press(event);
        } else {
            event.clear();
        }
    }
    if (event.isCommand(cmClose)) {
        event = Event::commandEvent(cmCancel);
    }
    // Outside a modal run the ending command stays in the event.
    if (event.type == EventType::Command && endsDialog(event.command) && modal()) {
        endModal(event.command);
        event.clear();
    }
}

}  // namespace ui
