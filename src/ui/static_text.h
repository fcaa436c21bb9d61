#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

namespace ui {

// Fixed text in a dialog, wrapped at blanks within its bounds; "\n" breaks
// a line. It never takes the focus.
class StaticText : public View {
  public:
    StaticText(const Rect& bounds, std::string_view text);
    const std::string& text() const { return text_; }
    void setText(std::string_view text) { text_ = text; }
    void draw(Canvas& canvas) const override;

    // The lines of `text` wrapped to `width` cells.
    static std::vector<std::string> wrap(std::string_view text, int width);

  private:
    std::string text_;
};

}  // namespace ui
