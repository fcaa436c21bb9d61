#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/terminal_keys.h"

namespace ui {

// The backend on the program's own terminal (standard input and output),
// through ncursesw. Only one exists at a time.
//
// Keys come as BIOS codes (terminal_keys.h); mouse buttons as 1 left,
// 2 right, 3 middle; a second press of a button at the same cell within
// 400 ms is a double click. Ctrl-C arrives as the key 0x2E03. A lone Esc is
// the Esc key after ESCDELAY milliseconds (25 when it is not set). With
// NO_COLOR set and not empty no colours are used. Text is drawn as UTF-8
// whatever the locale, wide characters in two cells, combining marks with
// the character they belong to. While it owns the terminal it registers an
// async-signal-safe restorer with os::setTerminalRestorer(), so that
// SIGTERM, SIGHUP and fatal errors leave the terminal as it was found.
class NcursesBackend final : public Backend {
  public:
    // Takes the terminal; throws std::runtime_error with a one-line cause
    // when it cannot (no terminal, TERM unset or unknown).
    NcursesBackend();
    ~NcursesBackend() override;
    NcursesBackend(const NcursesBackend&) = delete;
    NcursesBackend& operator=(const NcursesBackend&) = delete;

    Point size() const override;
    int colours() const override { return colours_; }
    void present(const ScreenBuffer& screen, Point cursor, bool cursorVisible) override;
    bool waitEvent(Event& event, int timeoutMs) override;
    void suspend() override;
    void resume() override;

  private:
    void setMouse(bool on);
    void drawCell(int x, int y, const Cell& cell);
    short pairFor(std::uint8_t colour, bool& bright);
    void showCursor(Point cursor, bool visible);
    void waitForInput(int timeoutMs);
    void readInput();
    void decodeBatch(std::vector<TerminalInput>& batch, std::deque<std::string>& names);
    void readMouse();
    void mouseReport(Point where, unsigned long state);  // one report, bits of mmask_t
    void mouseButton(EventType type, Point where, int button);
    void checkResize();
    bool takePending(Event& event);

    std::deque<Event> pending_;
    ScreenBuffer last_;
    bool repaintAll_ = true;
    bool suspended_ = false;
    bool inputGone_ = false;
    int colours_ = 0;
    int cursorShown_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::map<int, short> pairs_;
    short nextPair_ = 1;
    int heldButton_ = 0;
    int lastPressButton_ = 0;
    Point lastPress_{};
    std::chrono::steady_clock::time_point lastPressTime_{};
    std::string clearScreen_;
    void* screen_ = nullptr;
};

}  // namespace ui
