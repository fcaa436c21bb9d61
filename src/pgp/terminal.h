#pragma once

#include <optional>
#include <string>
#include <string_view>

// Talking to the person at the terminal: messages on standard error,
// questions and pass phrases on /dev/tty. In batch mode no question is asked:
// each takes its safe answer. Pass phrases come from PGPPASSFD when it is set
// (one line for each pass phrase needed), else from the terminal without echo.

namespace pgp {

class Terminal {
  public:
    Terminal(bool batch, int passphraseFd);

    bool batch() const { return batch_; }
    bool hasPassphraseFd() const { return passFd_ >= 0; }

    void say(std::string_view text) const;     // one line, control characters made visible
    void sayRaw(std::string_view text) const;  // as it stands (our own texts)

    // PGP 2's (y/N) question: yes only on an answer starting with y.
    bool confirm(std::string_view question);
    std::optional<std::string> askLine(std::string_view prompt);
    // A pass phrase; `twice` asks again on the terminal and refuses a mismatch.
    std::optional<std::string> askPassphrase(std::string_view prompt, bool twice);

    // Writes to the terminal itself (pager, screen clearing).
    bool writeTerminal(std::string_view bytes);
    int terminalRows();

  private:
    int tty();
    std::optional<std::string> readLine(int fd);
    std::optional<std::string> readHidden(std::string_view prompt);

    bool batch_;
    int passFd_;
    int tty_ = -2;  // -2 not opened yet, -1 none
};

}  // namespace pgp
