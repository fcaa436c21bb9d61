#pragma once

#include <string>
#include <string_view>

#include "ui/view.h"

namespace ui {

// The caption of a control. Clicking it or pressing its hot key (Alt+letter,
// or the letter when the focused control does not take it) focuses the
// linked control; it is drawn highlighted while that control has the focus.
class Label : public View {
  public:
    Label(const Rect& bounds, std::string_view text, View* link);
    const std::string& text() const { return text_; }
    View* link() const { return link_; }
    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;

  private:
    std::string text_;
    View* link_;
};

}  // namespace ui
