// The ncurses backend on a real (pseudo-)terminal: the probe program run
// through the harness.

#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <string>

#include "harness/terminal.h"
#include "harness/test_dir.h"

namespace {

using harness::Key;
using harness::Options;
using harness::Terminal;

// Each test calls start() itself, because the terminal options differ from test to test.
// expectRestored() reads the state the program leaves behind, so it belongs after waitForExit().
class Probe : public ::testing::Test {
  protected:
    // The working directory is always replaced by the test's own. Waiting for the end of the first
    // frame keeps a test from sending input, or reading cells, before the program has drawn. A
    // failed ASSERT leaves only this function, not the calling test.
    void start(Options options = {}) {
        options.workingDir = dir.path();
        term = std::make_unique<Terminal>(dir.program("harness_probe"), std::vector<std::string>{},
                                          options);
        ASSERT_TRUE(term->waitForText("end"));  // the last text of the first frame
    }

    // The terminal as a shell expects it back: normal screen, modes, cursor.
    void expectRestored() {
        EXPECT_FALSE(term->altScreen()) << term->dump();
        EXPECT_TRUE(term->echoAndCanonical());
        EXPECT_TRUE(term->cursorVisible());
    }

    // Declared before the terminal so that it is destroyed after it: the directory outlives the
    // session that works in it.
    harness::TestDir dir;
    std::unique_ptr<Terminal> term;
};

// `what` labels a failure; `shown` is the text expected after "Last: ".
struct KeyCase {
    const char* what;
    std::function<void(Terminal&)> send;
    const char* shown;
};

// The codes hold the scan code in the high byte and the character in the low one: "a" gives
// 0x1E61, scan code 0x1E and 0x61. Keys without a character have a zero low byte, which is all
// that separates Shift-Tab (0x0F00) from Tab (0x0F09). The meta letter is 0xE7, which is 'g'
// (0x67) with the top bit set, and reads as Alt-G.
TEST_F(Probe, TerminalSequencesGiveBiosCodes) {
    const KeyCase cases[] = {
        {"Alt-letter as ESC prefix", [](Terminal& t) { t.alt('s'); }, "Key 0x1F00"},
        {"F10", [](Terminal& t) { t.press(Key::F10); }, "Key 0x4400"},
        {"Ctrl-F10", [](Terminal& t) { t.press(Key::CtrlF10); }, "Key 0x6700"},
        {"Shift-Tab", [](Terminal& t) { t.press(Key::ShiftTab); }, "Key 0x0F00"},
        {"Tab", [](Terminal& t) { t.press(Key::Tab); }, "Key 0x0F09"},
        {"Del", [](Terminal& t) { t.press(Key::Del); }, "Key 0x5300"},
        {"Ins", [](Terminal& t) { t.press(Key::Ins); }, "Key 0x5200"},
        {"Up", [](Terminal& t) { t.press(Key::Up); }, "Key 0x4800"},
        {"Down", [](Terminal& t) { t.press(Key::Down); }, "Key 0x5000"},
        {"Left", [](Terminal& t) { t.press(Key::Left); }, "Key 0x4B00"},
        {"Right", [](Terminal& t) { t.press(Key::Right); }, "Key 0x4D00"},
        {"Home", [](Terminal& t) { t.press(Key::Home); }, "Key 0x4700"},
        {"End", [](Terminal& t) { t.press(Key::End); }, "Key 0x4F00"},
        {"PgUp", [](Terminal& t) { t.press(Key::PgUp); }, "Key 0x4900"},
        {"PgDn", [](Terminal& t) { t.press(Key::PgDn); }, "Key 0x5100"},
        {"F2", [](Terminal& t) { t.press(Key::F2); }, "Key 0x3C00"},
        {"Enter", [](Terminal& t) { t.press(Key::Enter); }, "Key 0x1C0D"},
        {"Backspace", [](Terminal& t) { t.press(Key::Backspace); }, "Key 0x0E08"},
        {"lone Esc", [](Terminal& t) { t.press(Key::Esc); }, "Key 0x011B"},
        {"Ctrl-C arrives as a key", [](Terminal& t) { t.ctrl('c'); }, "Key 0x2E03"},
        {"letter", [](Terminal& t) { t.type("a"); }, "Key 0x1E61"},
        {"character beyond ASCII", [](Terminal& t) { t.type("\xc3\xa4"); }, "Char U+00E4"},
        {"meta (8th bit) letter", [](Terminal& t) { t.send("\xe7"); }, "Key 0x2200"},
    };
    start();
    // One program run serves all cases. No two expect the same text, so a wait can't be met by the
    // previous key's result. Waiting after each key also keeps the lone Esc from joining the next
    // byte into an Alt sequence.
    for (const KeyCase& c : cases) {
        c.send(*term);
        ASSERT_TRUE(term->waitForText(std::string("Last: ") + c.shown)) << c.what;
    }
    // Ctrl-C was among the keys, so this also shows that it did not end the program.
    EXPECT_TRUE(term->running());
}

// SGR reports count cells from 1 and the probe from 0, so 5;8 is shown as 4,7. A final M is a
// press and m a release; button 0 appears as b1, 2 as b2, and 65 is a wheel step.
TEST_F(Probe, MousePressReleaseDoubleClickAndWheel) {
    start();
    term->send("\033[<0;5;8M");  // xterm SGR report: left button at column 5, row 8
    ASSERT_TRUE(term->waitForText("Last: Down 4,7 b1"));
    term->send("\033[<0;5;8m");
    ASSERT_TRUE(term->waitForText("Last: Up 4,7 b1"));
    // Press, release and press go out in one write so that the two clicks follow closely, at a
    // different cell from the earlier click.
    term->send("\033[<0;9;8M\033[<0;9;8m\033[<0;9;8M");
    ASSERT_TRUE(term->waitForText("Last: Down 8,7 b1 double"));
    term->send("\033[<2;9;8M");
    ASSERT_TRUE(term->waitForText("Last: Down 8,7 b2"));
    term->send("\033[<65;3;3M");
    ASSERT_TRUE(term->waitForText("Last: Wheel 1"));
}

// Cells are addressed as column, row. An attribute has the background in its high digit and the
// foreground in the low one: 0x1E is 14 (yellow) on 1 (blue).
TEST_F(Probe, DrawsColoursAttributesAndVisibleControlCharacters) {
    start();
    EXPECT_TRUE(term->altScreen());
    EXPECT_EQ(term->attribute(0, 0), 0x1E) << "Probe ready: yellow on blue";
    EXPECT_EQ(term->attribute(12, 0), 0x4F) << "red: white on red";
    EXPECT_EQ(term->attribute(16, 0), 0x0A) << "green: light green on black";
    EXPECT_TRUE(term->cell(22, 0).underline);
    EXPECT_FALSE(term->cell(16, 0).underline);
    EXPECT_EQ(term->row(1), "Control: [\u2401]");
    EXPECT_EQ(term->row(2), "UTF-8: \u03b1\u00df\u2261 \u00e4\u00f6\u00fc");
    EXPECT_EQ(term->row(3), "Size 80x25 colours 256 mode 0x0003");
    EXPECT_EQ(term->cell(79, 24).text, "d") << "the bottom right cell is drawn";
    // The screen shows the symbol for the control character; this checks that the raw byte was not
    // sent as well.
    EXPECT_EQ(term->output().find('\x01'), std::string::npos);
}

TEST_F(Probe, NonUtf8LocaleStillDrawsUtf8) {
    Options options;
    options.lang = "C";
    start(options);
    EXPECT_TRUE(term->waitForText("UTF-8: \u03b1\u00df\u2261 \u00e4\u00f6\u00fc"));
}

struct TermCase {
    const char* term;
    const char* shown;
};

// GoogleTest finds this by argument type. Without it the parameter would be printed as raw bytes,
// here pointer values.
inline void PrintTo(const TermCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.term) << ", " << testing::PrintToString(c.shown);
}

class ProbeTerminalTypes : public Probe, public ::testing::WithParamInterface<TermCase> {};

// Mode 3 is the BIOS colour text mode and 7 the monochrome one: 8 colours are enough for 3, none
// gives 7.
TEST_P(ProbeTerminalTypes, ScreenModeFollowsTheColours) {
    Options options;
    options.term = GetParam().term;
    start(options);
    EXPECT_TRUE(term->waitForText(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeTerminalTypes,
                         ::testing::Values(TermCase{"xterm-256color", "colours 256 mode 0x0003"},
                                           TermCase{"xterm", "colours 8 mode 0x0003"},
                                           TermCase{"vt100", "colours 0 mode 0x0007"}));

TEST_F(Probe, ResizeRedrawsAtTheNewSize) {
    start();
    term->resize(100, 30);
    ASSERT_TRUE(term->waitForText("Size 100x30 colours 256 mode 0x0103"));
    EXPECT_TRUE(term->waitForText("Last: Resize"));
    // "end" sits in the last three columns, hence 97 blanks before it at width 100. The row is
    // polled because it may arrive after the texts above.
    EXPECT_TRUE(term->waitUntil([&] { return term->row(29) == std::string(97, ' ') + "end"; },
                                "the bottom row at the new size"));
}

TEST_F(Probe, NormalEndRestoresTheTerminal) {
    start();
    // Shows that the modes really were changed, so that finding them restored later means
    // something.
    EXPECT_FALSE(term->echoAndCanonical());
    term->alt('x');
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->exitedWith(0)) << term->waitStatus() << "\n" << term->dump();
    expectRestored();
}

TEST_F(Probe, ExitWithTheBackendAliveRestoresTheTerminal) {
    start();
    term->press(Key::F8);
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->exitedWith(3)) << term->waitStatus();
    expectRestored();
}

class ProbeEndingSignals : public Probe, public ::testing::WithParamInterface<int> {};

// The program must die of the signal itself, not exit with a status, and still put the terminal
// back first.
TEST_P(ProbeEndingSignals, RestoreTheTerminalAndEndTheProgram) {
    start();
    term->signal(GetParam());
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->killedBy(GetParam())) << term->waitStatus();
    expectRestored();
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeEndingSignals, ::testing::Values(SIGTERM, SIGHUP));

TEST_F(Probe, InterruptSignalDoesNothing) {
    start();
    term->signal(SIGINT);
    // An ignored signal leaves nothing to wait for, so a key sent after it proves the program
    // still reads input.
    term->alt('s');
    ASSERT_TRUE(term->waitForText("Last: Key 0x1F00"));
    EXPECT_TRUE(term->running());
}

TEST_F(Probe, SuspendGivesTheNormalTerminalAndResumeTakesItBack) {
    start();
    term->press(Key::F9);
    ASSERT_TRUE(term->waitForText("Plain terminal; type a line:"));
    EXPECT_FALSE(term->altScreen());
    EXPECT_EQ(term->row(0), "Plain terminal; type a line:") << "cleared, cursor at the top left";
    EXPECT_TRUE(term->echoAndCanonical());
    // With the normal modes back, the terminal turns the carriage return into the newline that
    // completes the line.
    term->type("hello\r");
    ASSERT_TRUE(term->waitForText("Last: Back: hello"));
    EXPECT_TRUE(term->altScreen());
    EXPECT_EQ(term->row(1), "Control: [\u2401]") << "fully repainted";
    term->alt('s');
    EXPECT_TRUE(term->waitForText("Last: Key 0x1F00"));
}

struct StartCase {
    const char* what;
    std::vector<std::string> unset;
    std::string term;
    const char* cause;
};

inline void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.what;
}

class ProbeWithoutTerminalType : public Probe, public ::testing::WithParamInterface<StartCase> {};

// Launches the program directly, since start() would wait for a frame that is not expected here.
// The cause must be readable on the normal screen.
TEST_P(ProbeWithoutTerminalType, EndsWithTheCause) {
    const StartCase& c = GetParam();
    Options options;
    options.workingDir = dir.path();
    options.unset = c.unset;
    options.term = c.term;
    Terminal probe(dir.program("harness_probe"), {}, options);
    ASSERT_TRUE(probe.waitForExit());
    EXPECT_TRUE(probe.exitedWith(2)) << probe.waitStatus();
    EXPECT_TRUE(probe.contains(c.cause)) << probe.dump();
    EXPECT_FALSE(probe.altScreen());
    EXPECT_TRUE(probe.echoAndCanonical());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeWithoutTerminalType,
    ::testing::Values(StartCase{"unset", {"TERM"}, "", "TERM environment variable is not set"},
                      StartCase{"unknown", {}, "no-such-terminal", "is not known to terminfo"}));

}  // namespace
