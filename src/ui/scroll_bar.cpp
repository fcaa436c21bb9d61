/*
 * Draws a scroll bar and turns mouse events into new values. handleEvent() works out the wanted
 * value, and change() clamps, stores and reports it; setParams() stores without reporting, so an
 * owner may call it from onChange without starting a loop. Positions run along the bar: 0 is the
 * first arrow, 1 to trackLength() the track, and the next one the last arrow.
 */
#include "ui/scroll_bar.h"

#include <algorithm>

namespace ui {

ScrollBar::ScrollBar(const Rect& bounds) : View(bounds) {}

void ScrollBar::setParams(int value, int maximum, int pageStep) {
    // The maximum comes first because the value is clamped against the new one, which must not be
    // negative.
    max_ = std::max(maximum, 0);
    value_ = std::clamp(value, 0, max_);
    page_ = std::max(pageStep, 1);
}

int ScrollBar::thumbPos() const {
    const int len = trackLength();
    if (len <= 0) {
        return 0;
    }
    if (max_ == 0) {
        return 1;
    }
    // A track of 10 cells and a maximum of 100 put value 50 at 1 + 50 * 9 / 100 = 5 and value 100
    // at 10. The product is formed in long long so that large values do not overflow int.
    return 1 + static_cast<int>(static_cast<long long>(value_) * (len - 1) / max_);
}

void ScrollBar::draw(Canvas& canvas) const {
    const Attr a = canvas.attr(Role::ScrollBar);
    const int len = trackLength() + 2;
    const auto at = [&](int i, char32_t ch, Attr attr) {
        if (vertical()) {
            canvas.put(0, i, ch, attr);
        } else {
            canvas.put(i, 0, ch, attr);
        }
    };
    for (int i = 1; i < len - 1; ++i) {
        at(i, U'▒', a);
    }
    at(0, vertical() ? U'▲' : U'◄', a);
    at(len - 1, vertical() ? U'▼' : U'►', a);
    if (trackLength() > 0) {
        at(thumbPos(), U'■', canvas.attr(Role::ScrollThumb));
    }
}

void ScrollBar::change(int value) {
    value = std::clamp(value, 0, max_);
    // Stepping against either end lands here after clamping, so onChange stays silent.
    if (value == value_) {
        return;
    }
    value_ = value;
    if (onChange) {
        onChange(value_);
    }
}

void ScrollBar::handleEvent(Event& event) {
    if (event.type == EventType::MouseWheel) {
        change(value_ + event.wheel);
        event.clear();
        return;
    }
    if (event.type != EventType::MouseDown) {
        return;
    }
    const Point p = toLocal(event.mouse);
    const int pos = vertical() ? p.y : p.x;
    const int last = trackLength() + 1;
    if (pos <= 0) {
        change(value_ - 1);
    } else if (pos >= last) {
        change(value_ + 1);
    } else if (pos < thumbPos()) {
        change(value_ - page_);
    } else if (pos > thumbPos()) {
        change(value_ + page_);
    }
    // A press on the thumb itself changes nothing but is used up like the others.
    event.clear();
}

}  // namespace ui
