#pragma once

#include "ui/event.h"
#include "ui/geometry.h"
#include "ui/screen_buffer.h"

namespace ui {

// What the windowing layer needs of a terminal. The ncurses backend drives a
// real one; the in-memory backend serves tests. The layer never reaches the
// terminal except through this interface.
class Backend {
  public:
    virtual ~Backend() = default;

    // Size of the screen in cells.
    virtual Point size() const = 0;
    // Number of colours the terminal shows (0 or 2 for none).
    virtual int colours() const = 0;

    // Shows the buffer; the cursor is shown at `cursor` when `cursorVisible`.
    virtual void present(const ScreenBuffer& screen, Point cursor, bool cursorVisible) = 0;

    // The next event. With timeoutMs < 0 it blocks until there is one (an
    // idle program uses no CPU); otherwise it returns false when nothing
    // arrived within the time. A terminal resize comes as EventType::Resize.
    virtual bool waitEvent(Event& event, int timeoutMs) = 0;

    // Hands the terminal over to a child program: mouse reporting off, the
    // terminal back in its normal mode, the screen cleared. resume() takes it
    // back; the caller then presents its screen again.
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

}  // namespace ui
