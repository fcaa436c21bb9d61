/*
 * Carries the dialogue with the person: messages and progress go to descriptor 2, while questions,
 * hidden pass phrases and paged text use the terminal that tty() finds once and remembers.
 * Questions pass through question(), which makes the text visible and wraps it, and their answers
 * through readAnswer(); pass phrases come from readHidden() or readPassphraseFd(), both built on
 * readLineFrom(). Messages, questions and paged text call endProgress() before they write, so that
 * they do not land on a progress line. Typed input is awaited in readByte(), which gives up once
 * interrupted() is set; callers see that as no answer.
 */
#include "pgp/base/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include "pgp/base/interrupt.h"
#include "pgp/base/line_wrap.h"
#include "pgp/base/text.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr std::string_view kMorePrompt = "-- More -- (q to stop, any other key to go on) ";
constexpr std::string_view kEraseLine = "\r\033[K";

// Goes on after a short write with what is left: if 4 of 10 bytes went out, the next call gets the
// other 6. On an error the rest is dropped and the caller is not told.
void writeFd(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR && !interrupted()) {
                continue;
            }
            return;
        }
        s.remove_prefix(static_cast<size_t>(n));
    }
}

// One byte from `fd`: 1, 0 at the end, -1 on an error or once interrupted.
// The wait looks at the interrupt flag every little while, so that a signal
// that came just before it began cannot leave it waiting for ever.
ssize_t readByte(int fd, char& c) {
    constexpr int kLookMs = 200;
    while (!interrupted()) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, kLookMs);
        // A timeout only leads back to the flag. A hang-up makes poll() return above 0, so the
        // read below reports it.
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            continue;
        }
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An interrupt that came during the read outweighs the byte, so no answer is acted on
        // after it.
        return interrupted() ? -1 : n;
    }
    return -1;
}

// One line from `fd`, a byte at a time so that nothing after it is taken;
// the text type decides where its characters live. A line longer than `most`
// bytes is not read beyond that: nothing, with `tooLong` set.
template <class Text>
std::optional<Text> readLineFrom(int fd, size_t most, bool& tooLong) {
    Text line;
    tooLong = false;
    while (true) {
        char c = 0;
        ssize_t n = readByte(fd, c);
        // An unfinished last line still counts: "abc" and then the end gives "abc". The end with
        // nothing before it, or an error even after some bytes, gives nothing. A bare line break
        // gives an empty line, which is not the same as nothing.
        if (n <= 0) {
            if (n == 0 && !line.empty()) {
                break;
            }
            return std::nullopt;
        }
        if (c == '\n') {
            break;
        }
        // With `most` 255, a 256th byte is still stored, as it may be the carriage return; a 257th
        // that is no line break ends the reading.
        if (line.size() > most) {  // room for a carriage return before the break
            tooLong = true;
            return std::nullopt;
        }
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Catches the 256th byte that turned out not to be a carriage return.
    if (line.size() > most) {
        tooLong = true;
        return std::nullopt;
    }
    return line;
}

template <class Text>
std::optional<Text> readLineFrom(int fd) {
    bool tooLong = false;
    return readLineFrom<Text>(fd, std::numeric_limits<size_t>::max(), tooLong);
}

std::string tooLongPassphrase(std::string_view where) {
    return "The pass phrase " + std::string(where) + " is longer than " +
           std::to_string(kPassphraseLimit) + " bytes, the most GnuPG takes; it was not used.";
}

std::string trimmed(std::string_view s) {
    constexpr std::string_view kBlanks = " \t";
    size_t first = s.find_first_not_of(kBlanks);
    // Text of blanks alone must leave here, since substr() throws when it starts at npos.
    if (first == std::string_view::npos) {
        return "";
    }
    // For " \tyes " the first non-blank is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters are
    // kept.
    return std::string(s.substr(first, s.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace

std::string passphraseFdProblem(int fd) {
    const std::string named = "PGPPASSFD names descriptor " + std::to_string(fd);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return named + ", which is not open.";
    }
    // The access mode is a value within the flags, not a bit of its own (O_RDONLY is 0 on Linux),
    // so it is masked out and compared.
    if ((flags & O_ACCMODE) == O_WRONLY) {
        return named + ", which is open for writing only: no pass phrase can be read from it.";
    }
    if (::isatty(fd) == 1) {
        return named +
               ", a terminal, which would show the pass phrase as it is typed. Leave"
               " PGPPASSFD unset, and pgp asks for it without showing it.";
    }
    return "";
}

// Splits text into lines and shows them a screen at a time.
class Terminal::Pager {
  public:
    // One row is kept for the prompt: 24 rows give 23 lines a screen. terminalRows() returns at
    // least 3, so `rows_` is at least 2.
    explicit Pager(Terminal& t)
        : t_(t), pause_(!t.batch() && t.tty() >= 0), rows_(t.terminalRows() - 1) {}

    // False once the reader has stopped.
    bool feed(std::string_view piece) {
        // The unfinished line stays in `line_` between calls, so a line cut by the end of one
        // piece is joined with the start of the next.
        for (char ch : piece) {
            if (stopped_) {
                return false;
            }
            if (ch == '\n') {
                showLine();
            } else if (ch == '\t') {
                line_ += "    ";
            } else if (ch != '\r') {
                line_ += ch;
            }
        }
        return !stopped_;
    }
    // Shows a last line that had no line break; without this call it would be lost.
    void finish() {
        if (!stopped_ && !line_.empty()) {
            showLine();
        }
    }

  private:
    void showLine() {
        std::string shown = util::visibleText(line_) + "\n";
        line_.clear();
        if (!t_.writeTerminal(shown)) {
            t_.sayRaw(shown);
        }
        if (pause_ && ++lines_ == rows_) {
            lines_ = 0;
            t_.writeTerminal(kMorePrompt);
            auto key = t_.readKey();
            t_.writeTerminal(kEraseLine);
            // No key at all (end of input, an error or an interrupt) stops the pager just as `q`
            // does.
            stopped_ = !key || *key == 'q' || *key == 'Q';
        }
    }

    Terminal& t_;
    bool pause_;
    int rows_;
    int lines_ = 0;
    bool stopped_ = false;
    std::string line_;
};

Terminal::Terminal(bool batch, std::optional<int> passphraseFd)
    : batch_(batch), passFd_(passphraseFd.value_or(-1)) {}

// A missing or negative `terminalFd` is stored as -1, not left empty, so tty() takes it as "none"
// and does not open /dev/tty.
Terminal::Terminal(bool batch, std::optional<int> passphraseFd, std::optional<int> terminalFd)
    : batch_(batch),
      passFd_(passphraseFd.value_or(-1)),
      tty_(terminalFd && *terminalFd >= 0 ? *terminalFd : -1) {}

void Terminal::say(std::string_view text) const {
    endProgress();
    writeFd(2, util::visibleText(text) + "\n");
}
void Terminal::sayRaw(std::string_view text) const {
    endProgress();
    writeFd(2, text);
}

// The result is kept even when there is no terminal, so the open is tried once. O_NOCTTY keeps the
// open from giving the process a controlling terminal.
int Terminal::tty() {
    if (!tty_) {
        ownTty_ = os::openFile("/dev/tty", O_RDWR | O_NOCTTY);
        tty_ = ownTty_.get();
    }
    return *tty_;
}

std::optional<std::string> Terminal::readLine(int fd) {
    return readLineFrom<std::string>(fd);
}

// Control characters are made visible before wrapping, so that the width is measured on the text
// as shown.
std::string Terminal::question(std::string_view text) {
    return wrapToWidth(visibleLines(text), terminalColumns());
}

// Without anyone to ask, the prompt still goes to standard error with the "n" taken for it. At the
// terminal " Yes" counts as yes; an empty line, "no" or the end of input does not.
bool Terminal::confirm(std::string_view text) {
    std::string prompt = question(std::string(text) + " (y/N)? ");
    if (batch_) {
        sayRaw(prompt + "n (batch mode)\n");
        return false;
    }
    int fd = tty();
    if (fd < 0) {
        sayRaw(prompt + "n (no terminal)\n");
        return false;
    }
    endProgress();
    writeFd(fd, prompt);
    auto answer = readAnswer(fd);
    if (!answer) {
        return false;
    }
    std::string word = trimmed(*answer);
    return !word.empty() && (word.front() == 'y' || word.front() == 'Y');
}

// The hook gets its false even when no line came, so each true is paired.
std::optional<std::string> Terminal::readAnswer(int fd) {
    if (answerWait_) {
        answerWait_(true);
    }
    auto line = readLine(fd);
    if (answerWait_) {
        answerWait_(false);
    }
    return line;
}

// Enter alone gives an empty string; nothing means that no answer could be had.
std::optional<std::string> Terminal::askLine(std::string_view prompt) {
    if (batch_) {
        return std::nullopt;
    }
    int fd = tty();
    if (fd < 0) {
        return std::nullopt;
    }
    endProgress();
    writeFd(fd, question(prompt));
    auto line = readAnswer(fd);
    if (!line) {
        return std::nullopt;
    }
    return trimmed(*line);
}

std::optional<SecretString> Terminal::readHidden(std::string_view prompt) {
    int fd = tty();
    if (fd < 0) {
        return std::nullopt;
    }
    endProgress();
    // Echo goes off before the prompt appears, so that nothing typed once the
    // prompt can be seen (or typed ahead of it) is shown.
    termios saved{};
    bool canHide = ::tcgetattr(fd, &saved) == 0;
    if (canHide) {
        termios quiet = saved;
        // ICANON stays on, so the terminal still handles erasing within the line.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        // Handed over before echo goes off. It is the address of a local, so it is withdrawn with
        // nullptr once the settings are back and before this method returns.
        setEchoRestore(fd, &saved);
        ::tcsetattr(fd, TCSANOW, &quiet);
    }
    writeFd(fd, question(prompt));
    bool tooLong = false;
    auto line = readLineFrom<SecretString>(fd, kPassphraseLimit, tooLong);
    if (tooLong) {
        ::tcflush(fd, TCIFLUSH);  // the rest of it is no answer to what comes next
    }
    if (canHide) {
        ::tcsetattr(fd, TCSANOW, &saved);
        setEchoRestore(fd, nullptr);
    }
    // The Enter typed was not echoed, so the cursor is moved on here.
    writeFd(fd, "\n");
    if (tooLong) {
        say(tooLongPassphrase("typed"));
    }
    return line;
}

std::optional<SecretString> Terminal::readPassphraseFd() {
    bool tooLong = false;
    auto line = readLineFrom<SecretString>(passFd_, kPassphraseLimit, tooLong);
    if (tooLong) {
        say(tooLongPassphrase("on PGPPASSFD"));
    } else if (!line) {
        say("No pass phrase left to read on PGPPASSFD.");
    }
    return line;
}

// The mark is set before the read, so that after a failed read too askSecret() does not turn to
// the descriptor again.
bool Terminal::takePassphraseAhead() {
    tookAhead_ = true;
    ahead_ = readPassphraseFd();
    return ahead_.has_value();
}

// The sources are tried in order: the pass phrase taken ahead, the descriptor, then the terminal.
// The batch check comes after the first two, so PGPPASSFD works in batch mode; `twice` matters for
// the terminal alone.
std::optional<SecretString> Terminal::askSecret(std::string_view prompt, bool twice) {
    if (tookAhead_) {
        // Standard input goes on with the data: it gives no second pass phrase.
        std::optional<SecretString> line = std::move(ahead_);
        // A moved-from optional still holds a value; without the reset a second call would return
        // an emptied pass phrase instead of saying that none is left.
        ahead_.reset();
        if (!line) {
            say("No pass phrase left: PGPPASSFD is standard input, which gives one, then the"
                " data.");
        }
        return line;
    }
    if (passFd_ >= 0) {
        return readPassphraseFd();
    }
    if (batch_) {
        say("A pass phrase is needed, and batch mode asks for none.");
        return std::nullopt;
    }
    auto first = readHidden(prompt);
    if (!first) {
        return std::nullopt;
    }
    if (twice) {
        auto again = readHidden("Enter the same pass phrase again: ");
        if (!again) {
            return std::nullopt;
        }
        if (!(*again == *first)) {
            say("The two pass phrases differ.");
            return std::nullopt;
        }
    }
    return first;
}

std::optional<char> Terminal::readKey() {
    int fd = tty();
    if (fd < 0) {
        return std::nullopt;
    }
    termios saved{};
    bool raw = ::tcgetattr(fd, &saved) == 0;
    if (raw) {
        termios oneKey = saved;
        // Without ICANON a byte arrives before Enter is pressed. ISIG is left as it was, so Ctrl-C
        // can still raise its signal.
        oneKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        oneKey.c_cc[VMIN] = 1;
        oneKey.c_cc[VTIME] = 0;
        setEchoRestore(fd, &saved);
        ::tcsetattr(fd, TCSANOW, &oneKey);
    }
    std::optional<char> key;
    if (char c = 0; readByte(fd, c) == 1) {
        key = c;
    }
    if (raw) {
        // The rest of a key's escape sequence (an arrow key) goes with it.
        if (key == '\033') {
            termios drain = saved;
            drain.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            // With VMIN 0 and VTIME 1 a read returns 0 after a tenth of a second without input,
            // which ends the loop. Otherwise the "[A" of an arrow key's "\033[A" would count as
            // two more keys.
            drain.c_cc[VMIN] = 0;
            drain.c_cc[VTIME] = 1;
            ::tcsetattr(fd, TCSANOW, &drain);
            char rest[16];
            while (::read(fd, rest, sizeof rest) > 0) {
            }
        }
        ::tcsetattr(fd, TCSANOW, &saved);
        setEchoRestore(fd, nullptr);
    }
    return key;
}

void Terminal::page(std::string_view text) {
    Pager pager(*this);
    if (pager.feed(text)) {
        pager.finish();
    }
}

void Terminal::page(int fd) {
    Pager pager(*this);
    std::vector<char> buffer(1 << 16);
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal that is no interrupt only repeats the read.
        if (n < 0 && errno == EINTR && !interrupted()) {
            continue;
        }
        if (n <= 0 || interrupted()) {
            break;
        }
        if (!pager.feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            return;
        }
    }
    pager.finish();
}

void Terminal::progress(std::string_view what, std::uint64_t done, std::uint64_t total) {
    if (::isatty(2) != 1) {
        return;
    }
    std::string line = "\r" + util::visibleText(what) + ": ";
    // 512 of 2048 gives 25%; `done` past `total` stays at 100%. With no total, 3072 bytes show as
    // 3 KiB, and the division by zero is avoided.
    if (total > 0) {
        line += std::to_string(done >= total ? 100 : done * 100 / total) + "%";
    } else {
        line += std::to_string(done / 1024) + " KiB";
    }
    // Erases what a longer earlier line left to the right.
    writeFd(2, line + "\033[K");
    progressShown_ = true;
}

void Terminal::endProgress() const {
    if (!progressShown_) {
        return;
    }
    progressShown_ = false;
    writeFd(2, kEraseLine);
}

bool Terminal::writeTerminal(std::string_view bytes) {
    int fd = tty();
    if (fd < 0) {
        return false;
    }
    endProgress();
    writeFd(fd, bytes);
    return true;
}

int Terminal::terminalRows() {
    winsize ws{};
    int fd = tty();
    // Sizes of 2 rows or fewer, such as the 0 of a terminal that tells none, fall back to 24; the
    // pager relies on this for a positive line count.
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 2) {
        return ws.ws_row;
    }
    return 24;
}

int Terminal::terminalColumns() {
    winsize ws{};
    // In batch mode the width is not worth opening a terminal for, so the default is used.
    int fd = batch_ ? -1 : tty();
    if (fd >= 0 && ::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
        return ws.ws_col;
    }
    return kDefaultColumns;
}

}  // namespace pgp
