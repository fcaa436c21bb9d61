#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/backend.h"

namespace ui {

// A backend without a terminal, for tests: a fixed size (80x25 unless
// told), a script of events, and a record of what was presented.
//
// When the script is empty, waitEvent() with a timeout returns false; a
// blocking waitEvent(-1) first calls onExhausted (which may push more
// events) and, when that left the script empty, delivers cmQuit. So a test
// never hangs: the application's loop ends on cmQuit, and a modal dialog
// that drops cmQuit gets it again; after 1000 such deliveries in a row
// waitEvent throws std::runtime_error.
class MemoryBackend : public Backend {
  public:
    explicit MemoryBackend(Point size = {80, 25}, int colours = 16);

    Point size() const override { return size_; }
    int colours() const override { return colours_; }
    void present(const ScreenBuffer& screen, Point cursor, bool cursorVisible) override;
    bool waitEvent(Event& event, int timeoutMs) override;
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }

    void push(const Event& event) { script_.push_back(event); }
    void pushKey(KeyCode key) { push(Event::key(key)); }
    void pushKeys(std::initializer_list<KeyCode> keys);
    // Each character as typed: ASCII as its BIOS code, others as characters.
    void pushText(std::string_view utf8);
    void pushClick(Point screen, bool doubleClick = false);
    void pushWheel(Point screen, int delta);
    void pushCommand(Command command) { push(Event::commandEvent(command)); }
    // Changes the size and queues a Resize event.
    void pushResize(Point size);
    bool scriptEmpty() const { return script_.empty(); }

    std::function<void(MemoryBackend&)> onExhausted;
    // Called after each present, with the screen just presented.
    std::function<void(MemoryBackend&)> onPresent;

    // What was presented last.
    ScreenBuffer screen;
    Point cursor{};
    bool cursorVisible = false;
    int presents = 0;
    int suspends = 0;
    int resumes = 0;
    int blockingWaits = 0;

  private:
    Point size_;
    int colours_;
    std::deque<Event> script_;
    std::deque<Point> pendingSizes_;
    int exhaustedInARow_ = 0;
};

// The characters of a screen buffer (or a rectangle of it) as UTF-8 lines,
// for comparing with a picture of the expected text: a wide character stands
// once for its two cells, combining marks follow their character.
std::vector<std::string> renderText(const ScreenBuffer& screen);
std::vector<std::string> renderText(const ScreenBuffer& screen, const Rect& area);

}  // namespace ui
