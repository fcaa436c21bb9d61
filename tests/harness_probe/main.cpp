// A small full-screen program for the terminal harness: it takes the
// terminal through the ncurses backend, draws a few lines in colour and shows
// every event it decodes, so that tests can check keys, drawing, resizing and
// the terminal's restoration from the outside.
//
// Keys: the quit key (argv[1] in hex, default Alt-X) ends it normally; F9
// hands the terminal back, reads one line in the terminal's normal mode and
// takes it again; F8 calls exit(3) with the backend still alive.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <string>

#include "ui/ncurses_backend.h"
#include "ui/screen_mode.h"
#include "util/utf8.h"

namespace {

// The log is drawn from row 5 down, so twelve lines take rows 5 to 16.
constexpr std::size_t kLogLines = 12;

// Pads with zeros to at least the given digits, and a larger value simply gets wider: with 4
// digits, 0x41 gives "0041" and 0x1F600 gives "1F600".
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string describe(const ui::Event& e) {
    using ui::EventType;
    switch (e.type) {
        case EventType::KeyDown:
            // A key that carries a character is reported by that character; the key code is shown
            // only when there is none.
            if (e.character != 0) {
                return "Char U+" + hex(static_cast<unsigned>(e.character), 4);
            }
            return "Key 0x" + hex(e.keyCode, 4);
        case EventType::MouseDown:
        case EventType::MouseUp:
            return std::string(e.type == EventType::MouseDown ? "Down " : "Up ") +
                   std::to_string(e.mouse.x) + "," + std::to_string(e.mouse.y) + " b" +
                   std::to_string(e.button) + (e.doubleClick ? " double" : "");
        case EventType::MouseWheel:
            return "Wheel " + std::to_string(e.wheel);
        case EventType::MouseMove:
            return "Move " + std::to_string(e.mouse.x) + "," + std::to_string(e.mouse.y);
        case EventType::Resize:
            return "Resize";
        default:
            return "Other";
    }
}

// Reads byte by byte straight from the descriptor, so nothing after the newline is taken into a
// buffer and lost to the backend. End of input or a read error ends the line too.
std::string readPlainLine() {
    std::string line;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        line.push_back(c);
    }
    return line;
}

class Probe {
  public:
    explicit Probe(ui::KeyCode quitKey) : quitKey_(quitKey) {}

    int run() {
        draw();
        for (;;) {
            ui::Event event;
            if (!backend_.waitEvent(event, -1)) {
                continue;
            }
            // The quit key is tested first, so naming F8 or F9 as the quit key replaces its
            // special action.
            if (event.isKey(quitKey_)) {
                return 0;
            }
            if (event.isKey(ui::kb::kF8)) {
                // std::exit does not unwind the stack, so the destructors of probe and its
                // backend_ do not run here.
                std::exit(3);
            }
            if (event.isKey(ui::kb::kF9)) {
                plainLine();
                continue;
            }
            record(describe(event));
        }
    }

  private:
    void plainLine() {
        // The terminal is handed back before printing, the prompt is flushed before the blocking
        // read, and the backend resumes before record() draws again.
        backend_.suspend();
        std::printf("Plain terminal; type a line:\n");
        std::fflush(stdout);
        const std::string line = readPlainLine();
        backend_.resume();
        record("Back: " + line);
    }

    // Resize events come through here as well, and the redraw then picks up the new size.
    void record(std::string text) {
        log_.push_back(std::move(text));
        if (log_.size() > kLogLines) {
            log_.pop_front();
        }
        draw();
    }

    void draw() {
        const ui::Point size = backend_.size();
        screen_.resize(size.x, size.y);
        int x = screen_.putText(0, 0, "Probe ready", 0x1E);
        x = screen_.putText(x + 1, 0, "red", 0x4F);
        x = screen_.putText(x + 1, 0, "green", 0x0A);
        screen_.putText(x + 1, 0, "under", 0x07, ui::style::kUnderline);
        screen_.putText(0, 1, "Control: [\x01]", 0x07);
        screen_.putText(0, 2, "UTF-8: \xCE\xB1\xC3\x9F\xE2\x89\xA1 \xC3\xA4\xC3\xB6\xC3\xBC", 0x07);
        const int mode = ui::detectedScreenMode(backend_.colours(), size.y);
        screen_.putText(0, 3,
                        "Size " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                            " colours " + std::to_string(backend_.colours()) + " mode 0x" +
                            hex(static_cast<unsigned>(mode), 4),
                        0x07);
        screen_.putText(0, 4, "Last: " + (log_.empty() ? std::string("none") : log_.back()), 0x07);
        int y = 5;
        for (const std::string& line : log_) {
            screen_.putText(2, y++, line, 0x07);
        }
        // Three characters starting at size.x - 3 end in the last column: at 80x25 they take
        // columns 77 to 79 of row 24.
        screen_.putText(size.x - 3, size.y - 1, "end", 0x70);
        backend_.present(screen_, {0, 4}, false);
    }

    ui::NcursesBackend backend_;
    ui::ScreenBuffer screen_;
    std::deque<std::string> log_;
    ui::KeyCode quitKey_;
};

}  // namespace

int main(int argc, char** argv) {
    // The argument is read as hex with or without "0x"; text that is not hex gives 0.
    const auto quitKey =
        static_cast<ui::KeyCode>(argc > 1 ? std::strtoul(argv[1], nullptr, 16) : ui::kb::kAltX);
    try {
        // The probe lives inside the try block, so it is destroyed before the handler prints its
        // message to stderr.
        Probe probe(quitKey);
        return probe.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harness_probe: %s\n", e.what());
        return 2;
    }
}
