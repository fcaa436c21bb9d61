#pragma once

#include "ui/group.h"

namespace ui {

// The area between the menu bar and the status line, filled with the
// background pattern; dialogs and windows are inserted here.
class Desktop : public Group {
  public:
    explicit Desktop(const Rect& bounds);
    static constexpr char32_t kPattern = U'░';

  protected:
    void drawBackground(Canvas& canvas) const override;
};

}  // namespace ui
