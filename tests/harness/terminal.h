#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

// The terminal harness: a program started in a pseudo-terminal of its own,
// its output read through libvterm into an emulated screen that tests read
// back, and keys typed as xterm sends them.

namespace harness {

enum class Key {
    Enter,
    Esc,
    Tab,
    ShiftTab,
    Backspace,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    CtrlF10,
};

struct Options {
    int cols = 80;
    int rows = 25;
    std::filesystem::path workingDir{};  // empty: the test's own
    // The child's environment: PATH, HOME (the working directory), TERM,
    // LANG and the sanitizers' options (LSAN_OPTIONS defaults to the
    // project's suppressions); `env` entries "NAME=VALUE" are added or
    // replace these, `unset` names are left out.
    std::string term = "xterm-256color";
    std::string lang = "C.UTF-8";
    std::vector<std::string> env{};
    std::vector<std::string> unset{};
};

// One cell of the emulated screen. Colours are palette indexes, -1 for the
// terminal's default.
struct CellInfo {
    std::string text;  // UTF-8 with any combining marks, " " for an empty cell
    int width = 1;     // 2 for a wide character (the cell on its right is its other half)
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
};

class Terminal {
  public:
    static constexpr int kDefaultTimeoutMs = 10000;

    Terminal(const std::filesystem::path& program, std::vector<std::string> args = {},
             Options options = {});
    ~Terminal();  // a program still running is killed
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Input.
    void type(std::string_view utf8);  // the bytes as typed
    void press(Key key);               // xterm's sequence, in the keypad mode the program set
    void alt(char c);                  // ESC and the character
    void ctrl(char c);                 // the control character of a letter
    void send(std::string_view bytes);

    // Waiting; the failure message holds the screen. After a success, output
    // that follows within 30 ms is read too, so the frame is complete.
    ::testing::AssertionResult waitForText(std::string_view text,
                                           int timeoutMs = kDefaultTimeoutMs);
    ::testing::AssertionResult waitForTextGone(std::string_view text,
                                               int timeoutMs = kDefaultTimeoutMs);
    ::testing::AssertionResult waitUntil(const std::function<bool()>& condition,
                                         std::string_view what, int timeoutMs = kDefaultTimeoutMs);
    ::testing::AssertionResult waitForExit(int timeoutMs = kDefaultTimeoutMs);
    // Reads what the program writes for about this long (for output that
    // is expected not to come, or to settle after a key).
    void pump(int ms);

    // The emulated screen.
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    std::string row(int y) const;    // without trailing blanks
    std::string screenText() const;  // all rows, each ended by '\n'
    bool contains(std::string_view text) const;
    CellInfo cell(int x, int y) const;
    // The cell's colours as a text-mode attribute byte: foreground in the low
    // nibble (bold or palette 8..15 for the light ones), background in bits
    // 4..6; the defaults count as light grey on black.
    int attribute(int x, int y) const;
    bool altScreen() const { return altScreen_; }
    bool cursorVisible() const { return cursorVisible_; }
    std::string dump() const;
    const std::string& output() const { return output_; }  // every byte the program wrote

    // The pseudo-terminal.
    void resize(int cols, int rows);  // the program gets SIGWINCH
    termios modes() const;            // the terminal's modes now
    bool echoAndCanonical() const;    // ECHO and ICANON set, as a shell leaves them

    // The process.
    pid_t pid() const { return pid_; }
    void signal(int sig);
    bool running();
    int waitStatus() const { return status_; }  // as waitpid() gives it
    bool exitedWith(int code) const;
    bool killedBy(int sig) const;

  private:
    void start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const Options& options);
    bool readOutput(int timeoutMs);
    void feed(const char* data, std::size_t length);
    bool reap();
    void settle();
    friend struct TerminalCallbacks;

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    int cols_ = 0;
    int rows_ = 0;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool altScreen_ = false;
    bool cursorVisible_ = true;
    std::string output_;
};

}  // namespace harness
