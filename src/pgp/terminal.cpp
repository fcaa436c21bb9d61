/*
 * Writes messages to descriptor 2 and holds the dialogue with the person over a /dev/tty
 * descriptor that is opened on first need and then shared. Questions and pass phrases end in
 * readLine, which wakes regularly to look at the interrupt flag. Its nullopt travels up as
 * nullopt, or as a no from confirm, so callers cannot tell an interrupt from end of input or a
 * missing terminal. Text given to say is made visible first, while sayRaw, prompts and
 * writeTerminal send their bytes as they are.
 */
#include "pgp/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pgp/interrupt.h"
#include "pgp/text.h"

namespace pgp {

namespace {

void WriteFd(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            // A signal that did not set the interrupt flag only restarts the write; any other
            // failure drops the rest of the text without a report.
            if (errno == EINTR && !Interrupted())
                continue;
            return;
        }
        s.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

Terminal::Terminal(bool batch, int passphraseFd) : batch_(batch), passFd_(passphraseFd) {}

void Terminal::say(std::string_view text) const {
    WriteFd(2, Visible(text) + "\n");
}
void Terminal::sayRaw(std::string_view text) const {
    WriteFd(2, text);
}

int Terminal::tty() {
    // A failed open stores -1, not -2, so a missing terminal is looked for only once.
    if (tty_ == -2) {
        tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    return tty_;
}

std::optional<std::string> Terminal::readLine(int fd) {
    std::string line;
    while (true) {
        // A signal that came just before the read would not end it: the wait
        // looks at the interrupt flag every 200 ms.
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, 200);
        if (Interrupted())
            return std::nullopt;
        if (ready == 0 || (ready < 0 && errno == EINTR))
            continue;
        char c = 0;
        // One byte at a time, so that whatever follows the newline stays in the descriptor for the
        // next call, which may want the next pass phrase.
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR && !Interrupted())
            continue;
        if (n <= 0 || Interrupted()) {
            // A last line without a newline still counts: "abc" and then end of input gives "abc",
            // and the call after it gives nullopt.
            if (n == 0 && !line.empty())
                return line;
            return std::nullopt;
        }
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

bool Terminal::confirm(std::string_view question) {
    std::string prompt = std::string(question) + " (y/N)? ";
    if (batch_) {
        sayRaw(prompt + "n (batch mode)\n");
        return false;
    }
    int fd = tty();
    if (fd < 0) {
        sayRaw(prompt + "n (no terminal)\n");
        return false;
    }
    WriteFd(fd, prompt);
    auto answer = readLine(fd);
    return answer && !answer->empty() && (answer->front() == 'y' || answer->front() == 'Y');
}

std::optional<std::string> Terminal::askLine(std::string_view prompt) {
    if (batch_) {
        return std::nullopt;
    }
    int fd = tty();
    if (fd < 0)
        return std::nullopt;
    WriteFd(fd, prompt);
    return readLine(fd);
}

std::optional<std::string> Terminal::readHidden(std::string_view prompt) {
    int fd = tty();
    if (fd < 0)
        return std::nullopt;
    // Echo goes off before the prompt appears, so that nothing typed once the
    // prompt can be seen (or typed ahead of it) is shown.
    termios saved{};
    bool canHide = ::tcgetattr(fd, &saved) == 0;
    if (canHide) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        // Registered before echo goes off and withdrawn after it is back on. The pointer is to a
        // local variable, so it must be withdrawn before this method returns.
        SetEchoRestore(fd, &saved);
        ::tcsetattr(fd, TCSANOW, &quiet);
    }
    WriteFd(fd, prompt);
    auto line = readLine(fd);
    if (canHide) {
        ::tcsetattr(fd, TCSANOW, &saved);
        SetEchoRestore(fd, nullptr);
    }
    WriteFd(fd, "\n");
    return line;
}

std::optional<std::string> Terminal::askPassphrase(std::string_view prompt, bool twice) {
    if (passFd_ >= 0) {
        // The descriptor goes before batch mode, and one line is taken from it whatever `twice`
        // says.
        auto line = readLine(passFd_);
        if (!line)
            say("No pass phrase left to read on PGPPASSFD.");
        return line;
    }
    if (batch_) {
        say("A pass phrase is needed, and batch mode asks for none.");
        return std::nullopt;
    }
    auto first = readHidden(prompt);
    if (!first)
        return std::nullopt;
    if (twice) {
        auto again = readHidden("Enter the same pass phrase again: ");
        if (!again)
            return std::nullopt;
        if (*again != *first) {
            say("The two pass phrases differ.");
            return std::nullopt;
        }
    }
    return first;
}

bool Terminal::writeTerminal(std::string_view bytes) {
    int fd = tty();
    if (fd < 0)
        return false;
    WriteFd(fd, bytes);
    return true;
}

int Terminal::terminalRows() {
    winsize ws{};
    int fd = tty();
    // A terminal that reports two rows or fewer, or no size at all, counts as 24 rows.
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 2)
        return ws.ws_row;
    return 24;
}

}  // namespace pgp
