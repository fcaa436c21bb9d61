/*
 * Draws a window's border and turns mouse presses and keys into closing or focus moves. The frame
 * is a child view spanning the whole window, and it reads the title and the focus state back from
 * its owner. A press on its icon rewrites the event into cmClose, which the window looks for after
 * its group has handled the event.
 */
#include "ui/window.h"

#include <algorithm>

#include "ui/char_width.h"

namespace ui {

namespace {

struct Lines {
    char32_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr Lines kDoubleLines{U'╔', U'╗', U'╚', U'╝', U'═', U'║'};
constexpr Lines kSingleLines{U'┌', U'┐', U'└', U'┘', U'─', U'│'};

}  // namespace

Frame::Frame(const Rect& bounds) : View(bounds) {}

void Frame::draw(Canvas& canvas) const {
    // The look follows the owner's focus, not the frame's own; an owner that is no Window gets a
    // border without a title.
    const auto* window = dynamic_cast<const Window*>(owner());
    const bool active = owner() != nullptr && owner()->focused();
    const Lines& l = active ? kDoubleLines : kSingleLines;
    const Attr a = canvas.attr(active ? Role::FrameActive : Role::FramePassive);
    const int w = width();
    const int h = height();
    canvas.fill({1, 0, w - 1, 1}, l.horizontal, a);
    canvas.fill({1, h - 1, w - 1, h}, l.horizontal, a);
    canvas.fill({0, 1, 1, h - 1}, l.vertical, a);
    canvas.fill({w - 1, 1, w, h - 1}, l.vertical, a);
    canvas.put(0, 0, l.topLeft, a);
    canvas.put(w - 1, 0, l.topRight, a);
    canvas.put(0, h - 1, l.bottomLeft, a);
    canvas.put(w - 1, h - 1, l.bottomRight, a);

    if (window != nullptr && !window->title().empty()) {
        // The title, with a blank on each side, is centred; it keeps clear
        // of the close icon on the left and of one line cell and the corner
        // on the right, and is cut only when it does not fit between them.
        constexpr int kMargin = kIconRight + 1;
        const int room = w - kMargin - 4;
        if (room > 0) {
            const std::string_view title =
                std::string_view(window->title()).substr(0, fitCells(window->title(), room));
            const int len = textWidth(title) + 2;
            // With w = 20 the room is 10 cells. A title of 10 has len 12, and centring gives 4,
            // which the clamp raises to 6; the blanks and title then end at column 17, leaving 18
            // for the line and 19 for the corner. As len is at most room + 2, the upper limit
            // never falls below kMargin, which std::clamp requires.
            const int x = std::clamp((w - len) / 2, kMargin, w - 2 - len);
            canvas.put(x, 0, U' ', a);
            canvas.put(canvas.text(x + 1, 0, title, a), 0, U' ', a);
        }
    }
    const Attr icon = canvas.attr(Role::FrameIcon);
    canvas.text(kIconLeft, 0, "[", a);
    canvas.put(kIconLeft + 1, 0, U'■', icon);
    canvas.text(kIconLeft + 2, 0, "]", a);
}

void Frame::handleEvent(Event& event) {
    if (event.type != EventType::MouseDown) {
        return;
    }
    const Point p = toLocal(event.mouse);
    if (p.y == 0 && p.x >= kIconLeft && p.x < kIconRight) {
        event = Event::commandEvent(cmClose, this);
    } else {
        event.clear();
    }
}

Window::Window(const Rect& bounds, std::string_view title) : Group(bounds), title_(title) {
    setSelectable(true);
    setShadow(true);
    frame_ = add<Frame>(extent());
}

void Window::setBounds(const Rect& bounds) {
    Group::setBounds(bounds);
    // The constructor sets frame_ last, so it can still be null here. The frame takes extent(),
    // not bounds, because its position is relative to the window.
    if (frame_ != nullptr) {
        frame_->setBounds(extent());
    }
}

void Window::centreIn(const Rect& ownerExtent) {
    const int left = (ownerExtent.width() - width()) / 2;
    const int top = (ownerExtent.height() - height()) / 2;
    setBounds({left, top, left + width(), top + height()});
}

void Window::drawBackground(Canvas& canvas) const {
    canvas.fill(extent(), U' ', canvas.attr(Role::DialogText));
}

void Window::handleEvent(Event& event) {
    // The group goes first, so a control that uses Tab itself can clear the event before it moves
    // the focus.
    Group::handleEvent(event);
    if (event.isKey(kb::kTab) || event.isKey(kb::kShiftTab)) {
        focusNext(event.keyCode == kb::kTab);
        event.clear();
    } else if (event.isCommand(cmClose) && modal()) {
        endModal(cmCancel);
        event.clear();
    }
}

}  // namespace ui
