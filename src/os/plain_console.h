#pragma once

#include <string>
#include <string_view>

// The plain terminal while the windowing layer is down: the runner clears it,
// writes its lines on it and waits for a key on it.

namespace os {

class PlainConsole {
  public:
    virtual ~PlainConsole() = default;
    // Clears the screen to the default colours, the cursor at the top left.
    virtual void clear() = 0;
    // Writes one line in bright white on black; control characters and
    // invalid UTF-8 in it are shown as visible replacements.
    virtual void writeLine(std::string_view text) = 0;
    // Waits for one whole key press (an arrow key's whole escape sequence)
    // and discards it.
    virtual void waitKey() = 0;
    // Discards every pending key press.
    virtual void flushKeyboard() = 0;
};

// The console on the given terminal descriptors, using the terminal's own
// capabilities (terminfo); without a terminal description it writes plain
// lines.
class TerminalConsole : public PlainConsole {
  public:
    TerminalConsole(int inputFd, int outputFd);
    void clear() override;
    void writeLine(std::string_view text) override;
    void waitKey() override;
    void flushKeyboard() override;

  private:
    void send(const std::string& bytes) const;
    int input_;
    int output_;
    bool capable_;
};

// The console on standard input and output.
PlainConsole& standardConsole();

}  // namespace os
