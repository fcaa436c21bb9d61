#pragma once

#include "ui/status_line.h"

namespace ui {

// A view that offers one more item on the status line while it has the
// focus, for a key that only it takes (a click on the item sends the item's
// command to it).
class StatusHint {
  public:
    virtual ~StatusHint() = default;
    virtual StatusItem statusHint() const = 0;
};

}  // namespace ui
