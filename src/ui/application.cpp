/*
 * Runs the screen and its event loops, with a menu row, a desktop and a status row. run is the
 * outer loop and execView a nested one for a dialog; both take events from getEvent, which also
 * draws, but run passes them to handleEvent and execView to routeModal. A command chosen in a menu
 * goes through the queue to whichever loop asks next. redraw paints the views into screen_, and
 * present passes that to the backend when it differs from the last frame.
 */
#include "ui/application.h"

#include <algorithm>

#include "ui/dialog.h"

namespace ui {

namespace {

Rect screenRect(Point size) {
    return {0, 0, size.x, size.y};
}
Rect menuRow(Point size) {
    return {0, 0, size.x, 1};
}
Rect statusRow(Point size) {
    return {0, size.y - 1, size.x, size.y};
}
Rect deskArea(Point size) {
    // Leaves out the first and last rows: on an 80 by 25 screen this is {0, 1, 80, 24}, rows 1 to
    // 23.
    return {0, 1, size.x, size.y - 1};
}

}  // namespace

Application::Application(Backend& backend, int screenMode)
    : Group(screenRect(backend.size())),
      backend_(backend),
      screenMode_(screenMode),
      scheme_(&ColourScheme::forTerminal(screenMode, backend.colours())) {
    const Point size = backend_.size();
    screen_.resize(size.x, size.y);
    desktop_ = add<Desktop>(deskArea(size));
    setCurrent(desktop_);
}

Application::~Application() = default;

std::unique_ptr<MenuBar> Application::initMenuBar(const Rect& bounds) {
    return std::make_unique<MenuBar>(bounds, std::vector<Menu>{});
}

std::unique_ptr<StatusLine> Application::initStatusLine(const Rect& bounds) {
    return std::make_unique<StatusLine>(bounds, std::vector<StatusItem>{});
}

void Application::initialise() {
    if (initialised_) {
        return;
    }
    // Set before the bars are made, so that a call that comes back here while they are being built
    // returns at once instead of adding a second pair.
    initialised_ = true;
    const Point size = backend_.size();
    // A null result leaves the bar out, which is why its pointer is tested before use elsewhere.
    if (auto status = initStatusLine(statusRow(size))) {
        statusLine_ = insert(std::move(status));
    }
    if (auto menu = initMenuBar(menuRow(size))) {
        menuBar_ = insert(std::move(menu));
    }
}

// ---- the loops ----

void Application::run() {
    initialise();
    beginModal();
    while (!modalEnded()) {
        Event e;
        getEvent(e);
        handleEvent(e);
    }
    leaveModal();
}

// Queued events go out first, with no drawing between them. Once the queue is empty, the frame is
// drawn before the backend is asked, so the effect of the last event is on the screen. idle runs
// only when no event is ready, and the second redraw shows what it changed before the long wait.
void Application::getEvent(Event& event) {
    initialise();
    if (!queue_.empty()) {
        event = queue_.front();
        queue_.pop_front();
        return;
    }
    redraw();
    runAfterFrame();
    if (backend_.waitEvent(event, 0)) {
        return;
    }
    idle();
    redraw();
    while (!backend_.waitEvent(event, -1)) {
    }
}

void Application::afterFrame(std::function<void()> work) {
    afterFrame_.push_back(std::move(work));
}

void Application::runAfterFrame() {
    // Work may ask for more work; that waits for the frame after.
    std::vector<std::function<void()>> work;
    // The swap also keeps the loop valid, since work that calls afterFrame adds to the other
    // vector and not to the one being walked.
    work.swap(afterFrame_);
    for (const std::function<void()>& w : work) {
        w();
    }
}

void Application::putEvent(const Event& event) {
    queue_.push_back(event);
}

// Rewrites the event in place as it goes: a hot key or a status line key can turn into a command,
// which the tests after the switch then pick up in the same call.
void Application::handleEvent(Event& event) {
    switch (event.type) {
        case EventType::Resize:
            handleResize();
            event.clear();
            return;
        case EventType::KeyDown:
            if (menuBar_ != nullptr) {
                if (const int m = menuBar_->menuForAltKey(event); m >= 0) {
                    event.clear();
                    openMenu(m, true);
                    return;
                }
                if (const Command c = menuBar_->hotKeyCommand(event.keyCode); c != cmNone) {
                    event = Event::commandEvent(c, menuBar_);
                }
            }
            if (statusLine_ != nullptr) {
                statusLine_->translateKey(event);
            }
            // Asked again because the steps above may have made the key a command, which must not
            // reach the desktop as a key.
            if (event.type == EventType::KeyDown) {
                desktop_->handleEvent(event);
            }
            break;
        case EventType::MouseDown:
        case EventType::MouseUp:
        case EventType::MouseMove:
        case EventType::MouseWheel:
            if (menuBar_ != nullptr && menuBar_->containsScreen(event.mouse)) {
                // Only a press opens a menu; other mouse events over the bar are cleared without
                // effect.
                const int m =
                    event.type == EventType::MouseDown ? menuBar_->titleAt(event.mouse) : -1;
                event.clear();
                if (m >= 0) {
                    openMenu(m, true);
                }
                return;
            }
            if (statusLine_ != nullptr && statusLine_->containsScreen(event.mouse)) {
                statusLine_->handleEvent(event);
            } else if (desktop_->containsScreen(event.mouse)) {
                desktop_->handleEvent(event);
            }
            break;
        default:
            break;
    }
    if (event.isCommand(cmQuit)) {
        // Ends the application's own modal state, which is what the loop in run waits for.
        endModal(cmQuit);
        event.clear();
    } else if (event.isCommand(cmMenu)) {
        event.clear();
        openMenu(0, false);
    } else if (event.type == EventType::Command) {
        desktop_->handleEvent(event);
    }
}

void Application::openMenu(int menu, bool openBox) {
    if (menuBar_ == nullptr) {
        return;
    }
    const Command chosen = menuBar_->execute(*this, menu, openBox);
    if (chosen != cmNone) {
        // Queued instead of handled here, so that the command takes the normal path through
        // getEvent after the current event is finished.
        putEvent(Event::commandEvent(chosen, menuBar_));
    }
}

Command Application::execView(Dialog* dialog) {
    initialise();
    // A dialog already on the desktop stays there afterwards; one inserted here is removed again
    // before the return, so the caller may keep it on its stack.
    const bool wasInserted = dialog->owner() == desktop_;
    View* previous = desktop_->current();
    if (!wasInserted) {
        if (dialog->centred()) {
            dialog->centreIn(desktop_->extent());
        }
        desktop_->insertView(dialog);
    }
    desktop_->setCurrent(dialog);
    // A dialog that already has a current control keeps it, so a focus chosen by the caller
    // survives.
    if (dialog->current() == nullptr) {
        dialog->focusFirst();
    }
    dialog->beginModal();
    ++modalDepth_;
    while (!dialog->modalEnded()) {
        Event e;
        getEvent(e);
        routeModal(*dialog, e);
    }
    --modalDepth_;
    dialog->leaveModal();
    if (!wasInserted) {
        desktop_->remove(dialog);
    }
    const auto& kids = desktop_->children();
    // Views may have gone while the dialog ran, so the old pointer is only compared with the
    // present children and made current again if it is still among them.
    const bool stillThere = std::find(kids.begin(), kids.end(), previous) != kids.end();
    desktop_->setCurrent(stillThere ? previous : nullptr);
    return dialog->endCommand();
}

// While a dialog runs, the menu bar and the other windows get no input. Keys go to the dialog
// first and to the status line only if still unused, the reverse of handleEvent. Mouse events
// outside the dialog are dropped, except a press on the status line, whose command goes to the
// dialog.
void Application::routeModal(Dialog& dialog, Event& event) {
    switch (event.type) {
        case EventType::Resize:
            handleResize();
            return;
        case EventType::KeyDown:
            dialog.handleEvent(event);
            if (event.type == EventType::KeyDown && statusLine_ != nullptr &&
                statusLine_->translateKey(event)) {
                dialog.handleEvent(event);
            }
            return;
        case EventType::Command:
            dialog.handleEvent(event);
            return;
        case EventType::MouseDown:
        case EventType::MouseUp:
        case EventType::MouseMove:
        case EventType::MouseWheel:
            if (dialog.containsScreen(event.mouse)) {
                dialog.handleEvent(event);
            } else if (event.type == EventType::MouseDown && statusLine_ != nullptr &&
                       statusLine_->containsScreen(event.mouse)) {
                statusLine_->handleEvent(event);
                if (event.type == EventType::Command) {
                    dialog.handleEvent(event);
                }
            }
            return;
        default:
            return;
    }
}

void Application::insertWindow(View* view) {
    initialise();
    if (auto* w = dynamic_cast<Window*>(view); w != nullptr && w->centred()) {
        w->centreIn(desktop_->extent());
    }
    desktop_->insertView(view);
    // A view that cannot be selected is shown without taking the focus from the current one.
    if (view->selectable()) {
        desktop_->setCurrent(view);
    }
}

void Application::removeWindow(View* view) {
    desktop_->remove(view);
}

// ---- the screen ----

View* Application::focusedLeaf() const {
    const View* v = this;
    // Follows the current views downwards and stops at a view that is no Group or at a Group
    // without a current one.
    while (const auto* g = dynamic_cast<const Group*>(v)) {
        if (g->current() == nullptr) {
            break;
        }
        v = g->current();
    }
    // When the application itself has no current view, the answer is null and not the application.
    return v == this ? nullptr : const_cast<View*>(v);
}

void Application::redraw() {
    initialise();
    screen_.setClip(screen_.bounds());
    Canvas canvas(screen_, *scheme_, {0, 0}, screen_.bounds());
    draw(canvas);
    present();
}

void Application::present() {
    Point cursor{0, 0};
    bool visible = false;
    const View* leaf = focusedLeaf();
    // An open menu hides the text cursor, even though a control below still has the focus.
    if (leaf != nullptr && (menuBar_ == nullptr || !menuBar_->active())) {
        if (const std::optional<Point> local = leaf->cursor()) {
            const Point o = leaf->origin();
            cursor = {o.x + local->x, o.y + local->y};
            visible = screen_.bounds().contains(cursor);
        }
    }
    // A hidden cursor is recorded as {-1, -1}, which lies outside the screen, so hiding or showing
    // it counts as a change in the test below.
    const Point shown = visible ? cursor : Point{-1, -1};
    if (presentedOnce_ && screen_ == lastPresented_ && shown == lastCursor_) {
        return;
    }
    backend_.present(screen_, cursor, visible);
    lastPresented_ = screen_;
    lastCursor_ = shown;
    presentedOnce_ = true;
}

void Application::suspend() {
    saved_ = screen_;
    backend_.suspend();
}

void Application::resume() {
    backend_.resume();
    backend_.present(saved_, {0, 0}, false);
    // The saved frame is what the backend was just given, so the next redraw has to be compared
    // with it and not with the frame before the suspension.
    lastPresented_ = saved_;
    lastCursor_ = {-1, -1};
    const Point size = backend_.size();
    // The screen may have changed size while suspended, so the layout is redone if it no longer
    // fits.
    if (size.x != screen_.width() || size.y != screen_.height()) {
        handleResize();
    }
}

void Application::handleResize() {
    const Point size = backend_.size();
    screen_.resize(size.x, size.y);
    setBounds(screenRect(size));
    desktop_->setBounds(deskArea(size));
    if (menuBar_ != nullptr) {
        menuBar_->setBounds(menuRow(size));
    }
    if (statusLine_ != nullptr) {
        statusLine_->setBounds(statusRow(size));
    }
    // Comes after the desktop has its new bounds, because centring uses the desktop's extent.
    for (View* v : desktop_->children()) {
        if (auto* w = dynamic_cast<Window*>(v); w != nullptr && w->centred()) {
            w->centreIn(desktop_->extent());
        }
    }
    // Makes the next present send the whole frame, even if cells and cursor compare equal to the
    // last one.
    presentedOnce_ = false;
}

}  // namespace ui
