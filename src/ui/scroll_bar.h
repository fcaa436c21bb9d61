#pragma once

#include <functional>

#include "ui/view.h"

namespace ui {

// A scroll bar, vertical when one column wide, else horizontal: arrows at
// both ends, a track and a thumb. Clicking an arrow steps by one, clicking
// the track by a page; the wheel steps too. onChange tells of every change
// made by the user.
class ScrollBar : public View {
  public:
    explicit ScrollBar(const Rect& bounds);

    bool vertical() const { return width() == 1; }
    int value() const { return value_; }
    int maximum() const { return max_; }
    // Sets value (clamped to 0..maximum), maximum and page step; no onChange.
    void setParams(int value, int maximum, int pageStep);
    void setValue(int value) { setParams(value, max_, page_); }

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;

    std::function<void(int)> onChange;

  private:
    int trackLength() const { return (vertical() ? height() : width()) - 2; }
    int thumbPos() const;
    void change(int value);

    int value_ = 0;
    int max_ = 0;
    int page_ = 1;
};

}  // namespace ui
