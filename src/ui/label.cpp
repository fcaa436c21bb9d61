/*
 * Draws a caption and hands the focus to the linked control on a click or hot key.
 */
#include "ui/label.h"

#include "ui/hot_text.h"

namespace ui {

Label::Label(const Rect& bounds, std::string_view text, View* link)
    : View(bounds), text_(text), link_(link) {
    // Needed for hot keys, since the label itself does not hold the focus when they are pressed.
    setPostProcess(true);
}

void Label::draw(Canvas& canvas) const {
    const bool lit = link_ != nullptr && link_->focused();
    const Attr normal = canvas.attr(lit ? Role::LabelFocused : Role::LabelNormal);
    canvas.fill(extent(), U' ', normal);
    canvas.hotText(1, 0, text_, normal, canvas.attr(Role::LabelHot));
}

void Label::handleEvent(Event& event) {
    const bool hit = event.type == EventType::MouseDown ||
                     (event.type == EventType::KeyDown &&
                      (isAltHotKey(text_, event) || isPlainHotKey(text_, event)));
    if (!hit) {
        return;
    }
    if (link_ != nullptr) {
        link_->focus();
    }
    // A hit is used up even when there is no linked control to focus.
    event.clear();
}

}  // namespace ui
