/*
 * Draws dialogs into an in-memory screen and compares characters, colours and styles with what is
 * expected. drawDialog runs a dialog until it waits for input, copies the screen at that moment
 * and closes the dialog with Esc. Most tests draw the same SampleDialog and vary the screen mode
 * or the number of colours; the last two use dialogs of their own for control characters and an
 * overlong title.
 */
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/history.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"
#include "ui_fixture.h"

// A dialog drawn headless and read back cell by cell.
namespace {

using ui::Rect;

// The text covers just the area asked for, while screen is a copy of the whole buffer and outlives
// the backend it came from.
struct Drawn {
    std::vector<std::string> text;
    ui::ScreenBuffer screen;
};

// Runs the dialog on an application in the given screen mode and returns
// the screen as it stood while the dialog waited for input.
Drawn drawDialog(ui::Dialog& d, int mode, Rect area, int colours = 16) {
    ui::MemoryBackend backend({80, 25}, colours);
    uitest::TestApp app(backend, mode);
    Drawn out;
    // Must be set before execView, which does not return until the dialog is closed; the Esc
    // queued here is what closes it.
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        // Keeps the first picture, should the callback run again while the dialog is closing.
        if (out.text.empty()) {
            out.text = ui::renderText(b.screen, area);
            out.screen = b.screen;
        }
        b.pushKey(ui::kb::kEsc);
    };
    app.execView(&d);
    return out;
}

struct SampleDialog : ui::Dialog {
    SampleDialog() : Dialog({2, 2, 32, 11}, "Key eXtraction options") {
        // The input line comes first because the label and the history button are both given its
        // pointer.
        line = add<ui::InputLine>(Rect{2, 3, 18, 4}, 80);
        add<ui::Label>(Rect{2, 2, 12, 3}, "~U~serId:", line);
        add<ui::History>(Rect{18, 3, 21, 4}, line, 7);
        add<ui::RadioButtons>(Rect{2, 5, 19, 7}, std::vector<std::string>{"~P~ublic", "~S~ecret"});
        add<ui::Button>(Rect{20, 5, 28, 7}, "~O~k", ui::cmOK);
        focusFirst();
        // One value for each control that holds data, in the order they were added: the text of
        // the input line, then the index of the chosen radio button. Index 1 is Secret, so the
        // picture has its dot there.
        setData({std::string("alice"), std::uint16_t{1}});
    }
    ui::InputLine* line;
};

TEST(Picture, DialogCellByCell) {
    SampleDialog d;
    // The area is 32 by 10 cells for a dialog of 30 by 9, so two columns on the right and one row
    // below show the desktop. The window shadow falls there but changes colours alone, so the
    // pattern stays. The title loses its last two letters: 30 cells less 10 for frame, icon and
    // blanks leave 20.
    const Drawn got = drawDialog(d, 3, {2, 3, 34, 13});  // desktop row 2 is screen row 3
    // clang-format off
    const std::vector<std::string> expected = {
        "╔═[■]═ Key eXtraction optio ═╗░░",
        "║                            ║░░",
        "║  UserId:                   ║░░",
        "║  alice          ▐↓▌        ║░░",
        "║                            ║░░",
        "║  ( ) Public          Ok  ▄ ║░░",
        "║  (•) Secret        ▀▀▀▀▀▀▀ ║░░",
        "║                            ║░░",
        "╚════════════════════════════╝░░",
        "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    };
    // clang-format on
    EXPECT_EQ(got.text, expected);
}

TEST(Picture, ColoursOfTheColourScheme) {
    SampleDialog d;
    const ui::ScreenBuffer s = drawDialog(d, 3, {0, 0, 80, 25}).screen;
    // Takes dialog coordinates. The dialog starts at column 2 and, with the menu bar above the
    // desktop, at screen row 3, so (30, 4) is screen cell (32, 7), the first one to the right of
    // the frame.
    const auto colourAt = [&](int x, int y) { return s.at(2 + x, 3 + y).colour; };
    // The low four bits are the foreground and the bits above them the background: 0x17 is colour
    // 7 on colour 1.
    EXPECT_EQ(s.at(0, 5).colour, 0x17) << "desktop";
    EXPECT_EQ(colourAt(1, 1), 0x70) << "dialog background";
    EXPECT_EQ(colourAt(0, 0), 0x7F) << "active frame";
    EXPECT_EQ(colourAt(3, 0), 0x7A) << "close icon";
    EXPECT_EQ(colourAt(3, 3), 0x2F) << "input line: the loaded text, selected";
    EXPECT_EQ(colourAt(12, 3), 0x1F) << "input line";
    EXPECT_EQ(colourAt(2, 2), 0x7F) << "label of the focused line";
    EXPECT_EQ(colourAt(21, 5), 0x2B) << "face of the Ok button, the default one";
    EXPECT_EQ(colourAt(21, 6), 0x70) << "button shadow";
    EXPECT_EQ(colourAt(30, 4), 0x08) << "window shadow";
    EXPECT_EQ(s.at(0, 0).colour, 0x70) << "menu bar";
}

TEST(Picture, MonochromeUsesAttribute07AndNoShadows) {
    SampleDialog d;
    const Drawn got = drawDialog(d, 7, {0, 0, 80, 25});
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            // ASSERT leaves the test at the first wrong cell, where EXPECT could report 2000 of
            // them.
            ASSERT_EQ(got.screen.at(x, y).colour, 0x07) << x << "," << y;
        }
    }
    for (const std::string& row : got.text) {
        EXPECT_EQ(row.find("▀"), std::string::npos) << "no button shadow";
        EXPECT_EQ(row.find("▄"), std::string::npos) << "no button shadow";
    }
    // With one attribute everywhere, style is what tells the controls apart. The cells are (3, 3)
    // in the input line and (1, 1) on the bare background, in dialog coordinates.
    EXPECT_NE(got.screen.at(2 + 3, 3 + 3).style, got.screen.at(2 + 1, 3 + 1).style)
        << "the input line stands out by its style";
}

// A colour or LCD mode (as a configuration file may hold) on a terminal
// without colours would show no selection, focus or hot letter at all.
TEST(Picture, ATerminalWithoutColoursGetsTheMonochromeScreenWhateverTheMode) {
    SampleDialog mono;
    const ui::ScreenBuffer expected = drawDialog(mono, 7, {0, 0, 80, 25}).screen;
    for (const int mode : {3, 2, 0x103}) {
        for (const int colours : {0, 2}) {
            // A new dialog for each run, so that no state is carried over from the run before.
            SampleDialog d;
            EXPECT_TRUE(drawDialog(d, mode, {0, 0, 80, 25}, colours).screen == expected)
                << "mode " << mode << ", " << colours << " colours";
        }
    }
    SampleDialog coloured;
    // The counter-check: with 8 colours mode 3 does give a different screen, so the comparisons
    // above can tell the two apart.
    EXPECT_FALSE(drawDialog(coloured, 3, {0, 0, 80, 25}, 8).screen == expected);
}

TEST(Picture, BlackAndWhiteUsesGreysOnly) {
    SampleDialog d;
    const Drawn got = drawDialog(d, 2, {0, 0, 80, 25});
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            const unsigned c = got.screen.at(x, y).colour;
            const unsigned fg = c & 0x0F;
            // Bit 7 is masked out, so 0x70 and 0xF0 both count as background 7.
            const unsigned bg = (c >> 4) & 0x07;
            ASSERT_TRUE(fg == 0 || fg == 7 || fg == 8 || fg == 15) << x << "," << y;
            ASSERT_TRUE(bg == 0 || bg == 7) << x << "," << y;
        }
    }
}

TEST(Picture, ControlCharactersNeverReachTheBufferRaw) {
    // The literals are split because a hex escape takes in every hex digit that follows: without
    // the gap, \x9b and the e would be read as one number.
    ui::Dialog d({0, 0, 60, 8},
                 "T\x1b[2Jx\x07\x9b"
                 "e\xC2\x85");
    d.add<ui::StaticText>(Rect{2, 2, 58, 4},
                          "a\tb\rc\x7f\x1b]0;evil\x07\xC2\x9B"
                          "31m");
    auto* line = d.add<ui::InputLine>(Rect{2, 5, 40, 6}, 79);
    line->setText("name\x1b[A\n");
    const Drawn got = drawDialog(d, 3, {0, 0, 80, 25});
    for (int y = 0; y < 25; ++y) {
        for (int x = 0; x < 80; ++x) {
            const char32_t ch = got.screen.at(x, y).ch;
            // The range covers the C0 controls, DEL and the C1 controls 0x80 to 0x9F. A terminal
            // would act on these instead of showing them.
            ASSERT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << x << "," << y;
        }
    }
    // The dialog sits at the top of the desktop, which is screen row 1, so its rows 0, 2 and 5 are
    // rows 1, 3 and 6 of the text.
    const std::string title = got.text[1];
    // The lone byte 9B and the two-byte sequence C2 85 each become one replacement character.
    EXPECT_NE(title.find(" T␛[2Jx␇\uFFFDe\uFFFD "), std::string::npos) << title;
    EXPECT_NE(got.text[3].find("a␉b␍c␡␛]0;evil␇\uFFFD31m"), std::string::npos) << got.text[3];
    EXPECT_NE(got.text[6].find("name␛[A␊"), std::string::npos) << got.text[6];
}

TEST(Picture, LongTitleIsCutToTheFrame) {
    ui::Dialog d({0, 0, 20, 5}, std::string(100, 'x'));
    // Row 1 alone, the top frame. A width of 20 less 10 for frame, icon and blanks leaves room for
    // 10 of the 100 letters.
    const Drawn got = drawDialog(d, 3, {0, 1, 20, 2});
    EXPECT_EQ(got.text[0], "╔═[■]═ xxxxxxxxxx ═╗");
}

}  // namespace
