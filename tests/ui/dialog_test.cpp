/*
 * Checks the focus order, default button, hot keys, closing and data exchange of a dialog. The
 * fixture builds one dialog, focuses its first control and opens its modal state; events go in
 * through send(), and an event that comes back as Nothing was used up. Once a command has ended
 * the dialog, beginModal has to be called again before another ending can be observed. One test
 * runs the dialog on an application instead, because it needs a second box in front of it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui_fixture.h"

// Dialog behaviour driven through handleEvent, the way the modal loop
// drives it, on a dialog of the shape of the swapping options.
namespace {

using ui::Event;
using ui::Rect;
namespace kb = ui::kb;

class DialogTest : public testing::Test {
  protected:
    // The order of the add calls is itself under test: it gives both the Tab order and the order
    // of the fields in the data record. A label comes after its control because it needs the
    // pointer to it.
    void SetUp() override {
        radio = d.add<ui::RadioButtons>(
            Rect{2, 3, 30, 9},
            std::vector<std::string>{"~D~isk", "X~M~S memory", "~E~MS memory", "Ex~t~ended memory",
                                     "Swap ~a~ll possible ways", "Don't s~w~ap at all"});
        d.add<ui::Label>(Rect{2, 2, 24, 3}, "~H~ow to swap:", radio);
        line = d.add<ui::InputLine>(Rect{2, 11, 38, 12}, 79);
        d.add<ui::Label>(Rect{2, 10, 40, 11}, "~S~wapping directory:", line);
        d.add<ui::StaticText>(Rect{2, 12, 30, 13}, "Some text");
        ok = d.add<ui::Button>(Rect{34, 2, 44, 4}, "~O~k", ui::cmOK);
        cancel = d.add<ui::Button>(Rect{34, 4, 44, 6}, "~C~ancel", ui::cmCancel);
        d.focusFirst();
        d.beginModal();
    }
    // Sends one event; returns what is left of it.
    Event send(Event e) {
        d.handleEvent(e);
        return e;
    }
    Event key(ui::KeyCode k) { return send(Event::key(k)); }
    // Takes positions relative to the dialog. As the dialog stands at 17, 4, click(3, 0) is sent
    // to 20, 4.
    Event click(int x, int y) {
        const ui::Point o = d.origin();
        return send(Event::mouseEvent(ui::EventType::MouseDown, {o.x + x, o.y + y}));
    }

    ui::Dialog d{Rect{17, 4, 63, 18}, "Swapping options"};
    ui::RadioButtons* radio{};
    ui::InputLine* line{};
    ui::Button* ok{};
    ui::Button* cancel{};
};

TEST_F(DialogTest, TabAndShiftTabFollowInsertionOrderSkippingLabelsAndTexts) {
    EXPECT_EQ(d.current(), radio);
    // The fourth Tab wraps from Cancel to the radio buttons, and the first Shift+Tab wraps the
    // other way.
    const std::vector<std::pair<ui::KeyCode, ui::View*>> steps = {
        {kb::kTab, line},        {kb::kTab, ok},      {kb::kTab, cancel},   {kb::kTab, radio},
        {kb::kShiftTab, cancel}, {kb::kShiftTab, ok}, {kb::kShiftTab, line}};
    for (const auto& [k, expected] : steps) {
        EXPECT_EQ(key(k).type, ui::EventType::Nothing);
        EXPECT_EQ(d.current(), expected);
    }
}

TEST_F(DialogTest, EnterOnAControlPressesOkAndOnAFocusedButtonThatButton) {
    struct Case {
        ui::View* focus;
        ui::Command ends;
    };
    for (const Case& c : {Case{radio, ui::cmOK}, Case{line, ui::cmOK}, Case{cancel, ui::cmCancel},
                          Case{ok, ui::cmOK}}) {
        // Clears the ending of the previous round, so that modalEnded speaks for this one.
        d.beginModal();
        d.setCurrent(c.focus);
        EXPECT_EQ(key(kb::kEnter).type, ui::EventType::Nothing);
        EXPECT_TRUE(d.modalEnded());
        EXPECT_EQ(d.endCommand(), c.ends);
    }
    // No button was marked as the default; the one with cmOK takes that part.
    EXPECT_EQ(d.defaultButton(), ok);
}

TEST_F(DialogTest, OkIsDrawnAsTheDefaultUnlessAnotherButtonHasTheFocus) {
    EXPECT_TRUE(d.showsAsDefault(*ok));
    d.setCurrent(cancel);
    EXPECT_FALSE(d.showsAsDefault(*ok));
    // Having the focus does not make Cancel the default, so at this moment neither button is drawn
    // as one.
    EXPECT_FALSE(d.showsAsDefault(*cancel));
    d.setCurrent(line);
    EXPECT_TRUE(d.showsAsDefault(*ok));
}

TEST_F(DialogTest, ADialogWithoutOkOrDefaultButtonLeavesEnterAlone) {
    // A dialog of its own, since the fixture's has an Ok button that Enter would find.
    ui::Dialog bare{Rect{0, 0, 30, 8}, "Bare"};
    auto* input = bare.add<ui::InputLine>(Rect{2, 2, 20, 3}, 10);
    bare.add<ui::Button>(Rect{20, 4, 30, 6}, "~C~ancel", ui::cmCancel);
    input->focus();
    bare.beginModal();
    Event enter = Event::key(kb::kEnter);
    bare.handleEvent(enter);
    EXPECT_FALSE(bare.modalEnded());
    EXPECT_EQ(bare.defaultButton(), nullptr);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonWhenNoButtonHasTheFocus) {
    // The last argument marks Yes as the default, which puts it before Ok when the focus is on the
    // line.
    d.add<ui::Button>(Rect{34, 6, 44, 8}, "~Y~es", ui::cmYes, true);
    d.setCurrent(line);
    key(kb::kEnter);
    EXPECT_EQ(d.endCommand(), ui::cmYes);
    d.beginModal();
    d.setCurrent(ok);  // a focused button wins over the default one
    key(kb::kEnter);
    EXPECT_EQ(d.endCommand(), ui::cmOK);
}

// A dialog that comes back to the front gives its input line the focus
// again with the text selected: the next typing replaces it.
TEST_F(DialogTest, TheFocusedLineSelectsItsTextAgainWhenTheDialogComesBack) {
    ui::MemoryBackend backend;
    uitest::TestApp app(backend);
    // Leaves the modal state opened in SetUp, as execView below runs the dialog modally by itself.
    d.leaveModal();
    d.setCurrent(line);
    line->setText("letter.asc");
    backend.pushText("x");  // typed over the selected text
    bool boxShown = false;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        // The box is opened once; later calls return without adding keys, so the hook cannot open
        // box upon box.
        if (std::exchange(boxShown, true)) {
            return;
        }
        EXPECT_EQ(line->text(), "x");
        // Queued before the box opens, because messageBox returns only after it has been closed.
        // The keys meant for the dialog are queued after that, or the box would receive them.
        b.pushKey(kb::kEnter);  // closes the box
        ui::messageBox(app, "In between", ui::MessageKind::Information, ui::mb::kOk);
        b.pushText("note.txt");
        b.pushKey(kb::kEnter);  // Ok
    };
    EXPECT_EQ(app.execView(&d), ui::cmOK);
    EXPECT_EQ(line->text(), "note.txt");
}

TEST_F(DialogTest, EscAndTheCloseIconCancel) {
    EXPECT_EQ(key(kb::kEsc).type, ui::EventType::Nothing);
    EXPECT_EQ(d.endCommand(), ui::cmCancel);
    d.beginModal();
    click(3, 0);  // the ■ of [■]
    EXPECT_TRUE(d.modalEnded());
    EXPECT_EQ(d.endCommand(), ui::cmCancel);
    d.beginModal();
    click(10, 0);  // elsewhere on the frame
    EXPECT_FALSE(d.modalEnded());
}

TEST_F(DialogTest, AltHotKeysReachLabelsClusterItemsAndButtons) {
    d.setCurrent(ok);
    key(kb::kAltS);  // label "~S~wapping directory:"
    EXPECT_EQ(d.current(), line);
    // One key both moves the focus to the cluster and chooses the item, the fourth, whose value is
    // 3 as they count from 0.
    key(kb::kAltT);  // item "Ex~t~ended memory"
    EXPECT_EQ(d.current(), radio);
    EXPECT_EQ(radio->value(), 3);
    d.setCurrent(line);
    key(kb::kAltH);  // label of the radio buttons
    EXPECT_EQ(d.current(), radio);
    key(kb::kAltO);
    EXPECT_EQ(d.endCommand(), ui::cmOK);
}

TEST_F(DialogTest, PlainHotLettersActUnlessTheFocusedControlTakesThem) {
    d.setCurrent(line);
    // The letters are the hot letters of Ok and Cancel, yet the focused line takes them as text.
    key(ui::charCode('o'));
    key(ui::charCode('c'));
    EXPECT_EQ(line->text(), "oc");
    EXPECT_FALSE(d.modalEnded());
    d.setCurrent(radio);
    // Hot letters match in either case: a small m finds "X~M~S memory", the item with value 1.
    key(ui::charCode('m'));  // an item of the focused cluster
    EXPECT_EQ(radio->value(), 1);
    key(ui::charCode('s'));  // no item: the label focuses the line
    EXPECT_EQ(d.current(), line);
    d.setCurrent(cancel);
    // A button takes no text, so the letter reaches the other button although Cancel has the
    // focus.
    key(ui::charCode('O'));
    EXPECT_EQ(d.endCommand(), ui::cmOK);
}

TEST_F(DialogTest, RadioButtonsMoveWithArrowsAndClicks) {
    key(kb::kDown);
    key(kb::kDown);
    EXPECT_EQ(radio->value(), 2);
    key(kb::kUp);
    EXPECT_EQ(radio->value(), 1);
    d.setCurrent(line);
    // The cluster starts in row 3 and has one item a row, so its sixth item, value 5, is in row 8.
    click(5, 3 + 5);  // row of "Don't s~w~ap at all"
    EXPECT_EQ(radio->value(), 5);
    EXPECT_EQ(d.current(), radio);
}

TEST_F(DialogTest, DataRecordRoundTripsInInsertionOrder) {
    // One field for each control with data, a 16-bit number for the cluster and a string for the
    // line; labels, text and buttons take none.
    d.setData({std::uint16_t{4}, std::string("/var/tmp")});
    EXPECT_EQ(radio->value(), 4);
    EXPECT_EQ(line->text(), "/var/tmp");
    key(kb::kDown);
    d.setCurrent(line);
    key(kb::kEnd);  // the loaded text stays: typing goes behind it
    key(ui::charCode('x'));
    EXPECT_EQ(d.getData(), (ui::DataRecord{std::uint16_t{5}, std::string("/var/tmpx")}));
    // Fields of the wrong type or a record that is too short are refused with an exception.
    EXPECT_THROW(d.setData({std::string("/"), std::uint16_t{1}}), std::invalid_argument);
    EXPECT_THROW(d.setData({std::uint16_t{1}}), std::invalid_argument);
}

TEST(CheckBoxes, SpaceAndHotLettersToggleBits) {
    ui::Dialog d({0, 0, 40, 10}, "t");
    auto* boxes = d.add<ui::CheckBoxes>(Rect{2, 2, 30, 5},
                                        std::vector<std::string>{"~R~adix", "~A~SCII", "~W~ipe"});
    d.focusFirst();
    const auto send = [&d](ui::KeyCode k) {
        Event e = Event::key(k);
        d.handleEvent(e);
    };
    send(kb::kSpace);
    send(kb::kDown);
    send(kb::kDown);
    send(kb::kSpace);
    // The item's position is its bit: Space set the first box, bit 0, and after two steps down the
    // third, bit 2.
    EXPECT_EQ(boxes->value(), 0b101);
    send(kb::kAltR);
    send(ui::charCode('a'));
    // Alt+R clears bit 0 and the plain letter sets bit 1, so 0b101 becomes 0b110.
    EXPECT_EQ(boxes->value(), 0b110);
    EXPECT_EQ(d.getData(), ui::DataRecord{std::uint16_t{0b110}});
}

TEST(Label, IsLitWhileItsControlHasTheFocus) {
    ui::Dialog d({0, 0, 40, 10}, "t");
    auto* line = d.add<ui::InputLine>(Rect{2, 3, 20, 4}, 10);
    auto* label = d.add<ui::Label>(Rect{2, 2, 20, 3}, "~N~ame", line);
    auto* other = d.add<ui::InputLine>(Rect{2, 5, 20, 6}, 10);
    const ui::ColourScheme& scheme = ui::ColourScheme::get(ui::SchemeKind::Colour);
    // Draws the whole dialog into a buffer of its own and reads one cell of the label. The cell is
    // that of the second letter, so the hot letter N is not what gets compared.
    const auto labelColour = [&] {
        ui::ScreenBuffer s(40, 10);
        ui::Canvas c(s, scheme, {0, 0}, s.bounds());
        d.draw(c);
        return s.at(label->bounds().left + 2, label->bounds().top).colour;  // the "a"
    };
    d.setCurrent(line);
    EXPECT_EQ(labelColour(), scheme[ui::Role::LabelFocused].colour);
    d.setCurrent(other);
    EXPECT_EQ(labelColour(), scheme[ui::Role::LabelNormal].colour);
}

}  // namespace
