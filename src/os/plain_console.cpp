#include "os/plain_console.h"

#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "os/terminal_restore.h"
#include "os/write_all.h"
#include "util/visible_text.h"

namespace os {
namespace {

// How long the rest of an escape sequence or of a UTF-8 character may take
// to arrive after its first byte.
constexpr int kSequenceTimeoutMs = 25;
// No key sequence of a terminal is longer than this.
constexpr int kLongestSequence = 32;

// Reads one byte, waiting at most timeoutMs (< 0: without limit). False on
// timeout, end of input or error.
bool readByte(int fd, unsigned char& byte, int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    for (;;) {
        const int found = poll(&ready, 1, timeoutMs);
        if (found < 0 && errno == EINTR) {
            continue;
        }
        if (found <= 0) {
            return false;
        }
        const ssize_t got = read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == 1;
    }
}

// After ESC: the rest of a CSI ("ESC [ ... final") or SS3 ("ESC O x")
// sequence, or the one key an Alt press prefixed.
void skipEscapeTail(int fd) {
    unsigned char byte = 0;
    if (!readByte(fd, byte, kSequenceTimeoutMs)) {
        return;  // a lone Esc
    }
    if (byte == 'O') {
        readByte(fd, byte, kSequenceTimeoutMs);
    } else if (byte == '[') {
        for (int i = 0; i < kLongestSequence; ++i) {
            if (!readByte(fd, byte, kSequenceTimeoutMs) || (byte >= 0x40 && byte <= 0x7E)) {
                return;
            }
        }
    }
}

void skipUtf8Tail(int fd, unsigned char lead) {
    int more = (lead & 0xE0) == 0xC0   ? 1
               : (lead & 0xF0) == 0xE0 ? 2
               : (lead & 0xF8) == 0xF0 ? 3
                                       : 0;
    unsigned char byte = 0;
    while (more-- > 0 && readByte(fd, byte, kSequenceTimeoutMs)) {
    }
}

// The terminal's mode from before a key is read, put back by the restorer
// below: an ending signal that arrives while the key is awaited must not leave
// the user's terminal without echo and line editing.
termios keyModeSaved{};
int keyModeFd = -1;

// Registered while a key is read; may run in a signal handler, so it only
// calls tcsetattr, which is async-signal-safe.
void restoreKeyMode() {
    tcsetattr(keyModeFd, TCSANOW, &keyModeSaved);
}

// The terminal in non-canonical mode without echo, Ctrl-C a key like any
// other, for as long as one key is read.
class KeyMode {
  public:
    explicit KeyMode(int fd) : fd_(fd), set_(tcgetattr(fd, &saved_) == 0) {
        if (!set_) {
            return;
        }
        keyModeSaved = saved_;
        keyModeFd = fd;
        previous_ = exchangeTerminalRestorer(restoreKeyMode);
        termios keys = saved_;
        keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        keys.c_cc[VMIN] = 1;
        keys.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &keys);
    }
    ~KeyMode() {
        if (set_) {
            tcsetattr(fd_, TCSANOW, &saved_);
            setTerminalRestorer(previous_);
        }
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

  private:
    int fd_;
    termios saved_{};
    bool set_;
    RestoreFunction previous_ = nullptr;
};

// Terminal capabilities come out of tputs one byte at a time.
std::string* capabilityOutput = nullptr;
int collectByte(int byte) {
    capabilityOutput->push_back(static_cast<char>(byte));
    return byte;
}

const char* capability(const char* name) {
    char* value = tigetstr(name);
    return (value == nullptr || value == reinterpret_cast<char*>(-1)) ? nullptr : value;
}

void appendCapability(std::string& out, const char* sequence) {
    if (sequence == nullptr) {
        return;
    }
    capabilityOutput = &out;
    tputs(sequence, 1, collectByte);
    capabilityOutput = nullptr;
}

void appendColour(std::string& out, const char* name, int colour) {
    if (const char* parametrised = capability(name)) {
        appendCapability(out, tiparm(parametrised, colour));
    }
}

// The terminal description is the one the windowing layer loaded; without
// one, it is loaded for the terminal at `fd`.
bool terminalDescribed(int fd) {
    if (cur_term != nullptr) {
        return true;
    }
    int result = 0;
    return setupterm(nullptr, fd, &result) == 0;  // OK
}

// Bright white (15) on black (0); with only 8 colours, white made bold.
constexpr int kBlack = 0;
constexpr int kWhite = 7;
constexpr int kBrightWhite = 15;

std::string brightWhiteOnBlack() {
    std::string out;
    const int colours = tigetnum("colors");
    if (colours >= 16) {
        appendColour(out, "setaf", kBrightWhite);
    } else {
        appendCapability(out, capability("bold"));
        if (colours >= 8) {
            appendColour(out, "setaf", kWhite);
        }
    }
    if (colours >= 8) {
        appendColour(out, "setab", kBlack);
    }
    return out;
}

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : input_(inputFd), output_(outputFd), capable_(terminalDescribed(outputFd)) {}

void TerminalConsole::clear() {
    std::string out;
    if (capable_) {
        appendCapability(out, capability("sgr0"));
        appendCapability(out, capability("clear"));
    }
    send(out);
}

void TerminalConsole::writeLine(std::string_view text) {
    std::string out;
    if (capable_) {
        out = brightWhiteOnBlack();
    }
    out += util::visibleText(text);
    if (capable_) {
        appendCapability(out, capability("sgr0"));
    }
    // The child may have left output processing off: return the carriage too.
    out += "\r\n";
    send(out);
}

void TerminalConsole::waitKey() {
    const KeyMode mode(input_);
    unsigned char first = 0;
    if (!readByte(input_, first, -1)) {
        return;
    }
    if (first == 0x1B) {
        skipEscapeTail(input_);
    } else if (first >= 0xC0) {
        skipUtf8Tail(input_, first);
    }
}

void TerminalConsole::flushKeyboard() {
    tcflush(input_, TCIFLUSH);
}

void TerminalConsole::send(const std::string& bytes) const {
    writeAll(output_, bytes);
}

PlainConsole& standardConsole() {
    static TerminalConsole console(STDIN_FILENO, STDOUT_FILENO);
    return console;
}

}  // namespace os
