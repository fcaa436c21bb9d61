/*
 * Draws a push button and turns the key or click that presses it into a command. Nothing is
 * carried out here: press() overwrites the event in place, and the command travels on with whoever
 * is passing that event along. The look is worked out anew at each draw, with the owning dialog
 * asked whether this button shows as the default.
 */
#include "ui/button.h"

#include "ui/dialog.h"
#include "ui/hot_text.h"

namespace ui {

Button::Button(const Rect& bounds, std::string_view title, Command command, bool isDefault)
    : View(bounds), title_(title), command_(command), default_(isDefault) {
    setSelectable(true);
    setPostProcess(true);
}

void Button::press(Event& event) const {
    event = Event::commandEvent(command_, this);
}

void Button::draw(Canvas& canvas) const {
    const auto* dialog = dynamic_cast<const Dialog*>(owner());
    const bool asDefault = dialog != nullptr ? dialog->showsAsDefault(*this) : default_;
    const Role role = focused()   ? Role::ButtonFocused
                      : asDefault ? Role::ButtonDefault
                                  : Role::ButtonNormal;
    const Attr face = canvas.attr(role);
    const int faceWidth = width() - 1;
    canvas.fill(extent(), U' ', canvas.attr(Role::DialogText));
    canvas.fill({0, 0, faceWidth, 1}, U' ', face);
    // Centres the title on the face, odd space going to the left: a two-cell title on a nine-cell
    // face starts at (9 - 2 + 1) / 2 = 4.
    const int x = (faceWidth - hotTextWidth(title_) + 1) / 2;
    canvas.hotText(x < 0 ? 0 : x, 0, title_, face, canvas.attr(Role::ButtonHot));
    if (canvas.scheme().shadows()) {
        const Attr shade = canvas.attr(Role::ButtonShadow);
        canvas.put(faceWidth, 0, U'▄', shade);
        canvas.fill({1, 1, width(), 2}, U'▀', shade);
    }
}

void Button::handleEvent(Event& event) {
    if (event.type == EventType::MouseDown) {
        if (toLocal(event.mouse).y == 0) {
            press(event);
        } else {
            // A click on the shadow row is used up without pressing.
            event.clear();
        }
        return;
    }
    if (event.type != EventType::KeyDown) {
        return;
    }
    const bool ownKey = focused() && (event.keyCode == kb::kEnter || event.keyCode == kb::kSpace);
    if (ownKey || isAltHotKey(title_, event) || isPlainHotKey(title_, event)) {
        press(event);
    }
}

}  // namespace ui
