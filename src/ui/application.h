#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ui/backend.h"
#include "ui/colour_scheme.h"
#include "ui/desktop.h"
#include "ui/group.h"
#include "ui/menu_bar.h"
#include "ui/screen_buffer.h"
#include "ui/status_line.h"

namespace ui {

class Dialog;

// The program's root view: menu bar on the top row, desktop, status line on
// the bottom row. run() is the event loop: every event goes to
// handleEvent(); when no event is waiting, idle() is called and the loop
// blocks on the backend. The base handleEvent turns menu and status-line
// keys and clicks into commands, ends the loop on cmQuit and opens the menu
// on cmMenu; commands it does not know stay in the event for a derived class.
//
// initMenuBar() and initStatusLine() are called once, on first use of the
// application (run, execView, redraw, getEvent, or an explicit initialise()):
// a C++ base constructor cannot call a derived class's overrides.
class Application : public Group {
  public:
    // `screenMode`'s low byte chooses the colour scheme (7 mono, 2 b/w); a
    // backend without colours gets the monochrome one.
    Application(Backend& backend, int screenMode);
    ~Application() override;

    void initialise();
    void run();
    // Executes the dialog modally on the desktop (its bounds are relative
    // to the desktop) and returns the command that ended it. While it runs,
    // keys go to the dialog, then to the status line; commands go to the
    // dialog only, and those it does not handle are dropped.
    Command execView(Dialog* dialog);
    // Puts a view on the desktop without running it (a splash) / takes it off.
    void insertWindow(View* view);
    void removeWindow(View* view);

    // The next event: queued ones first, else the backend's (idle() runs
    // and the screen is presented before blocking).
    void getEvent(Event& event);
    void putEvent(const Event& event);
    void handleEvent(Event& event) override;
    virtual void idle() {}
    // Work to do once the next frame is on the screen, before the next event
    // is taken: what a view can leave until the user sees it.
    void afterFrame(std::function<void()> work);

    // Draws everything and presents it (skipped when nothing changed).
    void redraw();
    // Hands the terminal to a child program and takes it back; resume()
    // shows the copy of the screen kept by suspend(), redraw() then renews it.
    void suspend();
    void resume();
    // Follows a new backend size: screen, bars, desktop, centred windows.
    void handleResize();

    Backend& backend() const { return backend_; }
    const ColourScheme& scheme() const { return *scheme_; }
    int screenMode() const { return screenMode_; }
    const ScreenBuffer& screen() const { return screen_; }
    Desktop* desktop() const { return desktop_; }
    MenuBar* menuBar() const { return menuBar_; }
    StatusLine* statusLine() const { return statusLine_; }
    // True while a dialog runs modally.
    bool dialogRunning() const { return modalDepth_ > 0; }
    // The view that has the focus at the end of the chain.
    View* focusedLeaf() const;

  protected:
    virtual std::unique_ptr<MenuBar> initMenuBar(const Rect& bounds);
    virtual std::unique_ptr<StatusLine> initStatusLine(const Rect& bounds);
    void drawBackground(Canvas&) const override {}

  private:
    friend class MenuBar;
    void routeModal(Dialog& dialog, Event& event);
    void openMenu(int menu, bool openBox);
    void present();
    void runAfterFrame();

    Backend& backend_;
    int screenMode_;
    const ColourScheme* scheme_;
    ScreenBuffer screen_;
    ScreenBuffer saved_;
    ScreenBuffer lastPresented_;
    Point lastCursor_{-1, -1};
    bool presentedOnce_ = false;
    std::deque<Event> queue_;
    std::vector<std::function<void()>> afterFrame_;
    Desktop* desktop_ = nullptr;
    MenuBar* menuBar_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    bool initialised_ = false;
    int modalDepth_ = 0;
};

}  // namespace ui
