/*
 * Runs a program on a pseudo-terminal and shows tests what a user would see. Output goes from the
 * master through readOutput() and feed() into libvterm, whose screen row(), cell() and the
 * functions built on them read; keys and libvterm's own replies go back through writeAll(). There
 * is no reader thread: the screen changes only while a waiting function or pump() runs. The exit
 * status likewise becomes known only when reap() collects it, through running() or one of the
 * waits.
 */
#include "harness/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "harness/login_user.h"

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;
// The longest that a wait goes without looking at its condition again.
constexpr int kPollSliceMs = 20;
// Output counts as settled after this long without a byte, and after kSettleLimitMs at the latest
// if the program keeps writing.
constexpr int kSettleQuietMs = 30;
constexpr int kSettleLimitMs = 1000;

// The lead byte carries the length and the top bits, each further byte six more bits: U+20AC
// becomes E2 82 AC.
std::string encodeUtf8(std::uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// ANSI colour numbers (red 1, blue 4) to text-mode ones (blue 1, red 4):
// the same exchange both ways.
constexpr std::array<int, 8> kTextModeColour{0, 4, 2, 6, 1, 5, 3, 7};

// Bit 3, the light half of the palette, is kept and the low three bits are exchanged: light red 9
// becomes 4 + 8 = 12. Default (-1), direct (-2) and palette colours above 15 give `fallback`.
int textModeIndex(int palette, int fallback) {
    if (palette < 0 || palette > 15) {
        return fallback;
    }
    return kTextModeColour[static_cast<std::size_t>(palette & 7)] + (palette & 8);
}

int paletteIndex(const VTermColor& colour, bool foreground) {
    // Tested first, because a default colour also carries an indexed or RGB type and would
    // otherwise pass for an ordinary one.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        return colour.indexed.idx;
    }
    return -2;  // direct RGB colour
}

struct KeySequence {
    VTermKey key;
    VTermModifier modifier;
};

KeySequence sequenceOf(Key key) {
    switch (key) {
        case Key::Enter:
            return {VTERM_KEY_ENTER, VTERM_MOD_NONE};
        case Key::Esc:
            return {VTERM_KEY_ESCAPE, VTERM_MOD_NONE};
        case Key::Tab:
            return {VTERM_KEY_TAB, VTERM_MOD_NONE};
        case Key::ShiftTab:
            return {VTERM_KEY_TAB, VTERM_MOD_SHIFT};
        case Key::Backspace:
            return {VTERM_KEY_BACKSPACE, VTERM_MOD_NONE};
        case Key::Up:
            return {VTERM_KEY_UP, VTERM_MOD_NONE};
        case Key::Down:
            return {VTERM_KEY_DOWN, VTERM_MOD_NONE};
        case Key::Left:
            return {VTERM_KEY_LEFT, VTERM_MOD_NONE};
        case Key::Right:
            return {VTERM_KEY_RIGHT, VTERM_MOD_NONE};
        case Key::Home:
            return {VTERM_KEY_HOME, VTERM_MOD_NONE};
        case Key::End:
            return {VTERM_KEY_END, VTERM_MOD_NONE};
        case Key::PgUp:
            return {VTERM_KEY_PAGEUP, VTERM_MOD_NONE};
        case Key::PgDn:
            return {VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE};
        case Key::Ins:
            return {VTERM_KEY_INS, VTERM_MOD_NONE};
        case Key::Del:
            return {VTERM_KEY_DEL, VTERM_MOD_NONE};
        // Needs a case of its own: it follows F12 in the enum, and the sum below would make it
        // F13.
        case Key::CtrlF10:
            return {static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)), VTERM_MOD_CTRL};
        default:
            break;
    }
    // Relies on F1 to F12 standing next to each other in Key: F5 is 4 after F1, so n is 5.
    const int n = static_cast<int>(key) - static_cast<int>(Key::F1) + 1;
    return {static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), VTERM_MOD_NONE};
}

// The master is non-blocking, so a full input queue gives EAGAIN; the write is repeated until the
// program has read enough. On other errors the rest is dropped, as when the other side is gone.
void writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Built from nothing, so that the tester's own settings do not reach the program. Later steps win:
// `env` replaces the defaults, and `unset` removes names even if `env` set them.
std::vector<std::string> childEnvironment(const Options& options, const std::string& home) {
    std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home,
                                 "TERM=" + options.term, "LANG=" + options.lang};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    if (std::getenv("LSAN_OPTIONS") == nullptr) {
        env.push_back("LSAN_OPTIONS=suppressions=" TAMBRILO_SOURCE_DIR "/tests/lsan.supp");
    }
    // As on a login: the runtime directory made for the login half's user.
    if (const LoginUser* user = loginUser()) {
        env.push_back("XDG_RUNTIME_DIR=" + user->runtimeDir);
    }
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (const std::string& entry : options.env) {
        // Erasing before adding keeps each name single; if `env` gives a name twice, the last one
        // counts.
        std::erase_if(env, [&](const std::string& e) { return nameOf(e) == nameOf(entry); });
        env.push_back(entry);
    }
    for (const std::string& name : options.unset) {
        std::erase_if(env, [&](const std::string& e) { return nameOf(e) == name; });
    }
    return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged until execve(). The null
// pointer at the end is how execve() finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace

// libvterm calls plain C functions; `user` carries the Terminal, and the friend declaration opens
// its private members to them.
struct TerminalCallbacks {
    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Terminal*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            self->altScreen_ = value->boolean != 0;
        }
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            self->cursorVisible_ = value->boolean != 0;
        }
        return 1;
    }
    // Called both for keys from press() and for answers to the program's queries, such as the
    // cursor position.
    static void output(const char* s, std::size_t length, void* user) {
        writeAll(static_cast<Terminal*>(user)->master_, s, length);
    }
};

namespace {
// Filled by position: the fourth entry is settermprop.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, TerminalCallbacks::settermprop, nullptr, nullptr, nullptr, nullptr,
};
}  // namespace

Terminal::Terminal(const std::filesystem::path& program, std::vector<std::string> args,
                   Options options)
    : cols_(options.cols), rows_(options.rows) {
    vt_ = vterm_new(rows_, cols_);
    vterm_set_utf8(vt_, 1);
    // libvterm keeps `this`, so the object must stay at its address; the class cannot be copied.
    vterm_output_set_callback(vt_, TerminalCallbacks::output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Without this libvterm ignores the switch to the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // Last, when the emulator is ready for output.
    start(program, args, options);
}

Terminal::~Terminal() {
    // Until it has been waited for, the process id cannot pass to another process, so the signal
    // reaches the right one. The waitpid() then leaves no zombie.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (master_ >= 0) {
        close(master_);
    }
    if (slave_ >= 0) {
        close(slave_);
    }
    vterm_free(vt_);
}

void Terminal::start(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const Options& options) {
    // O_NOCTTY keeps the terminal from becoming the test program's own; O_CLOEXEC keeps this
    // descriptor out of the child.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    // Stays open in this process for its whole life: modes() reads it, and the master does not
    // report a hang-up when the program ends.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        throw std::runtime_error("cannot open the pseudo-terminal's slave");
    }
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(cols_);
    // Set before the fork, so the program finds the right size at its first look.
    ioctl(slave_, TIOCSWINSZ, &size);

    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string dir = options.workingDir.string();
    const char* home = std::getenv("HOME");
    // HOME is the working directory if one is given, else the test's own HOME, else "/".
    std::vector<std::string> env =
        childEnvironment(options, !dir.empty() ? dir : (home != nullptr ? home : "/"));
    // Prepared before the fork, since allocating memory in the child is not async-signal-safe.
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(env);

    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        setsid();
        // Works only for a session leader without a terminal, hence after setsid(). It is what
        // makes Ctrl-C and SIGWINCH reach the program.
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(slave_, STDERR_FILENO);
        // Ignored signals stay ignored across execve(), so the test runner's settings would leak
        // in. The `::` is needed because Terminal has a signal() of its own.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCHLD}) {
            ::signal(sig, SIG_DFL);
        }
        // The signal mask survives execve() too.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!dir.empty() && chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        // No PATH search; a relative program path is taken from the working directory just
        // entered. If it fails, the test sees exit status 127, and 126 if the directory could not
        // be entered.
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        _exit(127);
    }
    // Lets readOutput() read until nothing is left without getting stuck. The slave is a separate
    // open file, so the program's own reads still block.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void Terminal::send(std::string_view bytes) {
    writeAll(master_, bytes.data(), bytes.size());
}
void Terminal::type(std::string_view utf8) {
    send(utf8);
}
void Terminal::alt(char c) {
    send(std::string("\033") + c);
}
void Terminal::ctrl(char c) {
    // Keeps the low five bits: 'c' (0x63) and 'C' (0x43) both give 0x03.
    send(std::string(1, static_cast<char>(c & 0x1F)));
}

void Terminal::press(Key key) {
    // libvterm writes xterm's sequence for the key, in the cursor-key and
    // keypad modes the program set, through the output callback.
    const KeySequence sequence = sequenceOf(key);
    vterm_keyboard_key(vt_, sequence.key, sequence.modifier);
}

void Terminal::feed(const char* data, std::size_t length) {
    output_.append(data, length);
    // May call the callbacks before it returns, so replies to the program are sent from inside a
    // read.
    vterm_input_write(vt_, data, length);
}

// Waits for the first bytes only, then takes what is there. True only if something was read.
bool Terminal::readOutput(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) {
        return false;
    }
    bool got = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        feed(buffer, static_cast<std::size_t>(n));
        got = true;
    }
    return got;
}

bool Terminal::reap() {
    if (exited_) {
        return true;
    }
    // A process can be collected once, so the result is kept in `exited_` and `status_` for later
    // calls.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
    }
    return exited_;
}

bool Terminal::running() {
    return !reap();
}

void Terminal::settle() {
    // A screen update may reach us in several reads: take in what follows
    // closely, so that the rest of the frame is there too.
    const auto end = Clock::now() + std::chrono::milliseconds(kSettleLimitMs);
    // Each pass waits up to 30 ms for more; the first quiet one ends the loop.
    while (readOutput(kSettleQuietMs) && Clock::now() < end) {
    }
}

void Terminal::pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // The clock may pass `end` after the loop's check, and a negative timeout would make
        // poll() wait without limit.
        readOutput(static_cast<int>(std::max<long long>(0, left.count())));
    }
}

::testing::AssertionResult Terminal::waitUntil(const std::function<bool()>& condition,
                                               std::string_view what, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Checked before the time limit, so a timeout of 0 still gives the condition one chance.
        if (condition()) {
            settle();
            return ::testing::AssertionSuccess();
        }
        if (reap()) {
            // The last output may have arrived between the check above and the end of the program,
            // so it is read and the condition tried once more.
            while (readOutput(0)) {
            }
            if (condition()) {
                return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "the program ended before " << what << "\n"
                                                 << dump();
        }
        if (Clock::now() >= end) {
            return ::testing::AssertionFailure() << "timed out waiting for " << what << "\n"
                                                 << dump();
        }
        readOutput(kPollSliceMs);
    }
}

::testing::AssertionResult Terminal::waitForText(std::string_view text, int timeoutMs) {
    const std::string wanted(text);
    return waitUntil([&] { return contains(wanted); }, "\"" + wanted + "\"", timeoutMs);
}

::testing::AssertionResult Terminal::waitForTextGone(std::string_view text, int timeoutMs) {
    const std::string gone(text);
    // Holds at once if the text has not appeared yet; wait for it to appear first where that
    // matters.
    return waitUntil([&] { return !contains(gone); }, "\"" + gone + "\" to go", timeoutMs);
}

::testing::AssertionResult Terminal::waitForExit(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reap()) {
        if (Clock::now() >= end) {
            return ::testing::AssertionFailure() << "the program did not end\n" << dump();
        }
        // Keeps reading while it waits, because a program blocked on a full terminal buffer would
        // never end.
        readOutput(kPollSliceMs);
    }
    // The slave stays open here, so what the program wrote last is still there.
    while (readOutput(0)) {
    }
    return ::testing::AssertionSuccess();
}

std::string Terminal::row(int y) const {
    std::string text;
    for (int x = 0; x < cols_; ++x) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
        if (cell.chars[0] == 0) {
            text.push_back(' ');
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            text += encodeUtf8(cell.chars[i]);
        }
        // Skips the other half of a wide character: one at column 4 with width 2 is followed by
        // column 6.
        if (cell.width > 1) {
            x += cell.width - 1;
        }
    }
    // In a blank row nothing is found, and npos + 1 wraps to 0, which erases the whole text.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Terminal::screenText() const {
    std::string text;
    for (int y = 0; y < rows_; ++y) {
        text += row(y) + "\n";
    }
    return text;
}

// Looks at one row at a time, so text that wraps onto the next row is not found, nor are blanks at
// the end of a row.
bool Terminal::contains(std::string_view text) const {
    for (int y = 0; y < rows_; ++y) {
        if (row(y).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

CellInfo Terminal::cell(int x, int y) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &cell);
    CellInfo info;
    info.text = cell.chars[0] == 0 ? " " : "";
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        info.text += encodeUtf8(cell.chars[i]);
    }
    info.width = static_cast<unsigned char>(cell.width);
    info.fg = paletteIndex(cell.fg, true);
    info.bg = paletteIndex(cell.bg, false);
    info.bold = cell.attrs.bold != 0;
    info.underline = cell.attrs.underline != 0;
    info.reverse = cell.attrs.reverse != 0;
    return info;
}

int Terminal::attribute(int x, int y) const {
    const CellInfo info = cell(x, y);
    // White 15 on blue 4 gives 15 | (1 << 4) = 0x1F; the two defaults give 0x07.
    return textModeIndex(info.fg, 7) | (textModeIndex(info.bg, 0) << 4);
}

std::string Terminal::dump() const {
    std::ostringstream out;
    out << "screen " << cols_ << "x" << rows_ << (altScreen_ ? ", alternate screen" : "")
        << (exited_ ? ", program ended" : "") << ":\n";
    for (int y = 0; y < rows_; ++y) {
        out << (y < 10 ? " " : "") << y << "|" << row(y) << "\n";
    }
    return out.str();
}

void Terminal::resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    // The emulator changes first, so that what the program redraws after the signal lands on a
    // screen of the new size.
    vterm_set_size(vt_, rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

termios Terminal::modes() const {
    termios t{};
    // Asks through the slave kept open here, so it also works after the program has ended, to see
    // what modes it left behind.
    tcgetattr(slave_, &t);
    return t;
}

bool Terminal::echoAndCanonical() const {
    const termios t = modes();
    return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0;
}

void Terminal::signal(int sig) {
    // Reaches the program alone, not its children. For use while it runs: once reap() has
    // collected it, the id may belong to another process.
    kill(pid_, sig);
}

bool Terminal::exitedWith(int code) const {
    // False as long as the end has not been noticed, so waitForExit() or running() has to come
    // first; the same holds for killedBy().
    return exited_ && WIFEXITED(status_) && WEXITSTATUS(status_) == code;
}

bool Terminal::killedBy(int sig) const {
    return exited_ && WIFSIGNALED(status_) && WTERMSIG(status_) == sig;
}

}  // namespace harness
