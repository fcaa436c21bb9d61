#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/unique_fd.h"
#include "pgp/base/secret.h"

// Talking to the person at the terminal: messages on standard error,
// questions and pass phrases on /dev/tty. In batch mode no question is asked:
// each takes its safe answer. Pass phrases come from PGPPASSFD when it is set
// (one line for each pass phrase needed), else from the terminal without echo;
// either way a pass phrase is at most 255 bytes, the most GnuPG's agent
// takes, and no more than that is read for one.
// Everything shown that may hold outside text (user ids, file names, message
// text) has its control characters made visible here, questions included.

namespace pgp {

constexpr size_t kPassphraseLimit = 255;  // bytes

// Why the descriptor named by PGPPASSFD cannot give pass phrases (not open,
// open for writing only, or a terminal, which would show the pass phrase as
// it is typed); empty when it can.
std::string passphraseFdProblem(int fd);

class Terminal {
  public:
    // `passphraseFd`: the descriptor PGPPASSFD names, if any. The terminal
    // is opened when it is first needed.
    Terminal(bool batch, std::optional<int> passphraseFd);
    // The same on a terminal already open (or none); it stays the caller's.
    Terminal(bool batch, std::optional<int> passphraseFd, std::optional<int> terminalFd);

    bool batch() const { return batch_; }
    // Called with true before waiting for the answer to a question or a
    // user id, with false once it came (not for pass phrases).
    void setAnswerWait(std::function<void(bool waiting)> hook) { answerWait_ = std::move(hook); }
    bool hasPassphraseFd() const { return passFd_ >= 0; }
    // Reads the one pass phrase that PGPPASSFD gives now, when it is standard
    // input and the rest of standard input is the data (filter mode): pgp
    // reads the data before gpg asks for the pass phrase. False, with the
    // reason said, when there is none.
    bool takePassphraseAhead();

    void say(std::string_view text) const;     // one line, control characters made visible
    void sayRaw(std::string_view text) const;  // as it stands (our own texts)

    // PGP 2's (y/N) question: yes only on an answer starting with y, blanks
    // around it aside.
    bool confirm(std::string_view question);
    // One line typed in answer, blanks around it trimmed.
    std::optional<std::string> askLine(std::string_view prompt);
    // A pass phrase, kept in secret memory all the way from the terminal;
    // `twice` asks again on the terminal and refuses a mismatch.
    std::optional<SecretString> askSecret(std::string_view prompt, bool twice);

    // Shows text a screen at a time (tabs as four blanks); after each screen
    // one key goes on, `q` stops. Without a terminal, or in batch mode, the
    // whole text goes to standard error.
    void page(std::string_view text);
    // The same for the text read from a descriptor, a piece at a time.
    void page(int fd);

    // A progress line on standard error, rewritten in place, only when
    // standard error is a terminal; `total` 0 for an unknown size.
    void progress(std::string_view what, std::uint64_t done, std::uint64_t total);
    // Clears the progress line, if one is shown.
    void endProgress() const;

    // Writes to the terminal itself (pager, screen clearing).
    bool writeTerminal(std::string_view bytes);
    int terminalRows();
    // The terminal's width in cells, 80 when it tells none.
    int terminalColumns();

  private:
    class Pager;

    int tty();
    // A question's text made visible and wrapped for the terminal's width.
    std::string question(std::string_view text);
    std::optional<std::string> readLine(int fd);
    std::optional<std::string> readAnswer(int fd);
    std::optional<SecretString> readHidden(std::string_view prompt);
    std::optional<SecretString> readPassphraseFd();
    // One key press, read without waiting for Enter; nothing at the end of input.
    std::optional<char> readKey();

    bool batch_;
    int passFd_;                         // -1 none
    std::optional<SecretString> ahead_;  // taken from PGPPASSFD before the data
    bool tookAhead_ = false;             // PGPPASSFD has no more to give
    std::optional<int> tty_;             // nothing: not looked for yet; -1 none
    os::UniqueFd ownTty_;                // /dev/tty, when it was opened here
    mutable bool progressShown_ = false;
    std::function<void(bool)> answerWait_;
};

}  // namespace pgp
