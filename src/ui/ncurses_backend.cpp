#include "ui/ncurses_backend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "os/environment.h"
#include "os/signals.h"
#include "os/terminal_check.h"
#include "os/terminal_restore.h"
#include "ui/screen_mode.h"

namespace ui {

namespace {

constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);
constexpr int kTerminalFd = STDOUT_FILENO;

// What the signal-safe restorer needs, prepared while the terminal is taken:
// the terminal modes as found and the bytes that leave full-screen mode.
struct SavedTerminal {
    termios modes{};
    bool haveModes = false;
    std::array<char, 512> leave{};
    std::size_t leaveLength = 0;
    volatile std::sig_atomic_t restoredOutside = 0;
};
SavedTerminal saved;

void writeAll(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(kTerminalFd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Registered with os::setTerminalRestorer(); may run in a signal handler, so
// it uses write(2) and tcsetattr(3) only.
void restoreSaved() {
    writeAll(saved.leave.data(), saved.leaveLength);
    if (saved.haveModes) {
        tcsetattr(kTerminalFd, TCSANOW, &saved.modes);
    }
    saved.restoredOutside = 1;
}

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

// ncurses speaks the xterm mouse protocol when kmous is an xterm sequence.
bool xtermMouse() {
    return capability("kmous").starts_with("\033[");
}

void prepareLeaveBytes() {
    // CAN first: it ends any escape sequence that was cut off by the signal.
    std::string leave = "\030";
    if (xtermMouse()) {
        leave += "\033[?1000l\033[?1002l\033[?1006l";
    }
    leave += capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");
    saved.leaveLength = std::min(leave.size(), saved.leave.size());
    std::memcpy(saved.leave.data(), leave.data(), saved.leaveLength);
}

// ncurses decides from the locale how it writes; the screen is UTF-8 always.
void useUtf8Locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// Text-mode colour numbers (blue is 1, red 4) to curses colours.
constexpr std::array<short, 8> kCursesColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

SCREEN* asScreen(void* screen) {
    return static_cast<SCREEN*>(screen);
}

}  // namespace

NcursesBackend::NcursesBackend() {
    if (const auto problem = os::terminalProblem()) {
        throw std::runtime_error(*problem);
    }
    useUtf8Locale();
    // Before ncurses starts, so that it leaves these signals to us.
    os::installSignalHandlers();
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    saved.haveModes = tcgetattr(kTerminalFd, &saved.modes) == 0;
    saved.restoredOutside = 0;
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        close(wakePipe_[0]);
        close(wakePipe_[1]);
        throw std::runtime_error("the terminal cannot be used for the full screen");
    }
    screen_ = screen;
    set_term(screen);
    os::setWakeDescriptor(wakePipe_[1]);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(escapeDelay(os::environmentVariable("ESCDELAY")));
    // COLORS is known only once colours are started.
    if (has_colors() &&
        usableColours(tigetnum("colors"), os::environmentVariable("NO_COLOR")) > 0 &&
        start_color() == OK) {
        colours_ = COLORS;
    }
    mouseinterval(0);  // presses and releases; double clicks are timed here
    setMouse(true);
    clearScreen_ = capability("sgr0") + capability("clear");
    prepareLeaveBytes();
    os::setTerminalRestorer(restoreSaved);
}

NcursesBackend::~NcursesBackend() {
    os::setTerminalRestorer(nullptr);
    os::setWakeDescriptor(-1);
    // After a restore from outside (a fatal error on its way out) the
    // terminal is back already; ncurses must not write to it again.
    if (saved.restoredOutside == 0) {
        if (!suspended_) {
            setMouse(false);
            endwin();
        }
        delscreen(asScreen(screen_));
    }
    close(wakePipe_[0]);
    close(wakePipe_[1]);
}

Point NcursesBackend::size() const {
    return {COLS, LINES};
}

void NcursesBackend::setMouse(bool on) {
    constexpr mmask_t kReported = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED |
                                  BUTTON2_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                                  BUTTON4_PRESSED | BUTTON5_PRESSED;
    mousemask(on ? kReported : 0, nullptr);
}

short NcursesBackend::pairFor(std::uint8_t colour, bool& bright) {
    const int fg = colour & 0x0F;
    const int bg = (colour >> 4) & 0x07;
    short cursesFg = kCursesColour[static_cast<std::size_t>(fg & 7)];
    bright = false;
    if (fg >= 8) {
        if (colours_ >= 16) {
            cursesFg = static_cast<short>(cursesFg + 8);
        } else {
            bright = true;  // bold shows the light colours on eight-colour terminals
        }
    }
    const short cursesBg = kCursesColour[static_cast<std::size_t>(bg)];
    const int key = cursesFg | (cursesBg << 8);
    if (const auto it = pairs_.find(key); it != pairs_.end()) {
        return it->second;
    }
    if (nextPair_ >= COLOR_PAIRS || init_pair(nextPair_, cursesFg, cursesBg) != OK) {
        return 0;
    }
    pairs_[key] = nextPair_;
    return nextPair_++;
}

void NcursesBackend::drawCell(int x, int y, const Cell& shownCell) {
    // A wide character needs both of its cells on the terminal.
    Cell cell = shownCell;
    if (cell.wide() && x + 1 >= COLS) {
        cell.ch = U' ';
        cell.marks = {};
    }
    // The character with its marks; the buffer holds sanitised text only.
    std::array<wchar_t, kMaxMarks + 2> text{};
    std::size_t n = 0;
    text[n++] = static_cast<wchar_t>(displayable(cell.ch));
    for (const char32_t mark : cell.marks) {
        if (mark != 0) {
            text[n++] = static_cast<wchar_t>(mark);
        }
    }
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (colours_ >= 8) {
        bool bright = false;
        pair = pairFor(cell.colour, bright);
        if (bright) {
            attrs |= A_BOLD;
        }
    }
    if ((cell.style & style::kBold) != 0) {
        attrs |= A_BOLD;
    }
    if ((cell.style & style::kReverse) != 0) {
        attrs |= A_REVERSE;
    }
    if ((cell.style & style::kUnderline) != 0) {
        attrs |= A_UNDERLINE;
    }
    cchar_t out;
    setcchar(&out, text.data(), attrs, pair, nullptr);
    // The bottom right cell is written although the cursor cannot move on.
    mvwadd_wch(stdscr, y, x, &out);
}

void NcursesBackend::showCursor(Point cursor, bool visible) {
    const bool inside = cursor.x >= 0 && cursor.y >= 0 && cursor.x < COLS && cursor.y < LINES;
    const int wanted = visible && inside ? 1 : 0;
    if (wanted != cursorShown_) {
        curs_set(wanted);
        cursorShown_ = wanted;
    }
    if (wanted == 1) {
        wmove(stdscr, cursor.y, cursor.x);
    }
}

void NcursesBackend::present(const ScreenBuffer& screen, Point cursor, bool cursorVisible) {
    if (suspended_) {
        return;
    }
    const bool full =
        repaintAll_ || last_.width() != screen.width() || last_.height() != screen.height();
    if (full) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    const int width = std::min(screen.width(), COLS);
    const int height = std::min(screen.height(), LINES);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Cell& cell = screen.at(x, y);
            if (cell.rightHalf()) {
                continue;  // written with the wide character on its left
            }
            const auto changedAt = [&](int at) { return !(screen.at(at, y) == last_.at(at, y)); };
            if (full || changedAt(x) || (cell.wide() && x + 1 < width && changedAt(x + 1))) {
                drawCell(x, y, cell);
            }
        }
    }
    showCursor(cursor, cursorVisible);
    wnoutrefresh(stdscr);
    doupdate();
    last_ = screen;
    repaintAll_ = false;
}

bool NcursesBackend::takePending(Event& event) {
    if (pending_.empty()) {
        return false;
    }
    event = pending_.front();
    pending_.pop_front();
    return true;
}

bool NcursesBackend::waitEvent(Event& event, int timeoutMs) {
    if (takePending(event)) {
        return true;
    }
    if (suspended_) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        waitForInput(wait);
        if (takePending(event)) {
            return true;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
    }
}

void NcursesBackend::waitForInput(int timeoutMs) {
    std::array<pollfd, 2> fds{{{wakePipe_[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    // A terminal that hung up is not watched any more: only signals wake us.
    const nfds_t count = inputGone_ ? 1 : 2;
    const int ready = poll(fds.data(), count, timeoutMs);
    if (ready < 0) {
        checkResize();  // EINTR: a signal came, perhaps SIGWINCH
        return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
        char drain[64];
        while (read(wakePipe_[0], drain, sizeof drain) > 0) {
        }
        checkResize();
    }
    if (count == 2 && fds[1].revents != 0) {
        if ((fds[1].revents & POLLIN) != 0) {
            readInput();
        } else {
            inputGone_ = true;
        }
    }
}

void NcursesBackend::readInput() {
    std::vector<TerminalInput> batch;
    std::deque<std::string> names;  // keyname() texts, kept while the batch is decoded
    for (int c = wgetch(stdscr); c != ERR; c = wgetch(stdscr)) {
        if (c == KEY_MOUSE) {
            decodeBatch(batch, names);
            readMouse();
        } else if (c == KEY_RESIZE) {
            decodeBatch(batch, names);
            checkResize();
        } else if (c > 0xFF) {
            const char* name = keyname(c);
            names.emplace_back(name != nullptr ? name : "");
            batch.push_back({c, names.back()});
        } else {
            batch.push_back({c, {}});
        }
    }
    decodeBatch(batch, names);
}

void NcursesBackend::decodeBatch(std::vector<TerminalInput>& batch,
                                 std::deque<std::string>& names) {
    for (const DecodedKey& key : decodeTerminalInput(batch)) {
        Event event = key.character != 0 ? Event::text(key.character) : Event::key(key.code);
        pending_.push_back(event);
    }
    batch.clear();
    names.clear();
}

void NcursesBackend::mouseButton(EventType type, Point where, int button) {
    Event event = Event::mouseEvent(type, where, button);
    if (type == EventType::MouseDown) {
        const auto now = std::chrono::steady_clock::now();
        event.doubleClick = button == lastPressButton_ && where == lastPress_ &&
                            now - lastPressTime_ <= kDoubleClickTime;
        // A third press starts over instead of making another double click.
        lastPressTime_ = event.doubleClick ? std::chrono::steady_clock::time_point{} : now;
        lastPressButton_ = button;
        lastPress_ = where;
        heldButton_ = button;
    } else {
        heldButton_ = 0;
    }
    pending_.push_back(event);
}

void NcursesBackend::readMouse() {
    // ncurses gives one KEY_MOUSE for a run of reports that arrived together
    // and hands its queue out newest first.
    std::vector<MEVENT> run;
    for (MEVENT mouse{}; getmouse(&mouse) == OK;) {
        run.push_back(mouse);
    }
    for (auto it = run.rbegin(); it != run.rend(); ++it) {
        mouseReport({it->x, it->y}, it->bstate);
    }
}

void NcursesBackend::mouseReport(Point where, unsigned long state) {
    struct ButtonBits {
        mmask_t pressed, released;
        int button;
    };
    constexpr std::array<ButtonBits, 3> kButtonBits{{
        {BUTTON1_PRESSED, BUTTON1_RELEASED, 1},
        {BUTTON3_PRESSED, BUTTON3_RELEASED, 2},
        {BUTTON2_PRESSED, BUTTON2_RELEASED, 3},
    }};
    if ((state & (BUTTON4_PRESSED | BUTTON5_PRESSED)) != 0) {
        Event wheel = Event::mouseEvent(EventType::MouseWheel, where, 0);
        wheel.wheel = (state & BUTTON4_PRESSED) != 0 ? -1 : 1;
        pending_.push_back(wheel);
        return;
    }
    for (const ButtonBits& bits : kButtonBits) {
        if ((state & bits.pressed) != 0) {
            mouseButton(EventType::MouseDown, where, bits.button);
        }
        if ((state & bits.released) != 0) {
            mouseButton(EventType::MouseUp, where, heldButton_ != 0 ? heldButton_ : bits.button);
        }
    }
}

void NcursesBackend::checkResize() {
    winsize ws{};
    if (ioctl(kTerminalFd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        return;
    }
    if (ws.ws_row == LINES && ws.ws_col == COLS) {
        return;
    }
    resizeterm(ws.ws_row, ws.ws_col);
    repaintAll_ = true;
    Event event;
    event.type = EventType::Resize;
    pending_.push_back(event);
}

void NcursesBackend::suspend() {
    if (suspended_) {
        return;
    }
    os::setTerminalRestorer(nullptr);
    setMouse(false);
    // Mouse reports the terminal sent before it saw the mouse switched off
    // are dropped while the terminal is still ours: once it is handed over,
    // everything typed on it belongs to the program that gets it.
    tcdrain(kTerminalFd);
    flushinp();
    endwin();
    // The terminal in its normal mode, cleared to the default colours with
    // the cursor at the top left.
    std::fflush(stdout);
    writeAll(clearScreen_.data(), clearScreen_.size());
    suspended_ = true;
}

void NcursesBackend::resume() {
    if (!suspended_) {
        return;
    }
    suspended_ = false;
    doupdate();  // back into curses mode: program modes, keypad, alternate screen
    setMouse(true);
    cursorShown_ = -1;
    repaintAll_ = true;
    saved.restoredOutside = 0;
    os::setTerminalRestorer(restoreSaved);
    checkResize();
}

}  // namespace ui
