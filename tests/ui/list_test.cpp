/*
 * Checks the list viewer, its scroll bar and the history of an input line, from single events up
 * to whole dialog runs. The fixture puts a list of 100000 generated items with eight visible rows
 * into a dialog, and its tests send keys and mouse events through that dialog. The history tests
 * queue input in a memory backend and let execView work through it. The history store is shared by
 * the whole program, so each test that uses it clears it first.
 */
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/history.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/scroll_bar.h"
#include "ui_fixture.h"

namespace {

using ui::Event;
using ui::Rect;
namespace kb = ui::kb;

// A generated list of any length: nothing is stored per item.
class NumberList : public ui::ListViewer {
  public:
    NumberList(const Rect& r, int columns, ui::ScrollBar* h, ui::ScrollBar* v, std::size_t n)
        : ListViewer(r, columns, h, v), n_(n) {}
    std::size_t count() const override { return n_; }
    std::string itemText(std::size_t i) const override {
        ++texts;
        return "item" + std::to_string(i);
    }
    // Mutable because itemText() is const but has to count its calls.
    mutable std::size_t texts = 0;

  private:
    std::size_t n_;
};

class ListTest : public testing::Test {
  protected:
    ListTest() {
        bar = d.add<ui::ScrollBar>(Rect{31, 1, 32, 9});
        list = d.add<NumberList>(Rect{1, 1, 31, 9}, 1, nullptr, bar, 100000);
        list->onFocusChanged = [this](std::size_t i) { told.push_back(i); };
        list->setChooseCommand(77);
        d.focusFirst();
        list->itemsChanged();
        // Setting up may already report a focused item; the tests want only what their own events
        // cause.
        told.clear();
    }
    // Takes a copy and returns it as the dialog left it, so a test can see whether it was used or
    // turned into a command.
    Event send(Event e) {
        d.handleEvent(e);
        return e;
    }
    Event click(int x, int y, bool twice = false) {
        // Tests give places relative to the dialog; the event needs them with its origin added.
        const ui::Point o = d.origin();
        return send(Event::mouseEvent(ui::EventType::MouseDown, {o.x + x, o.y + y}, 1, twice));
    }
    ui::Dialog d{Rect{0, 0, 34, 10}, "List"};
    ui::ScrollBar* bar;
    NumberList* list;
    std::vector<std::size_t> told;
};

TEST_F(ListTest, KeysMoveFocusAndTopWithinALongList) {
    struct Step {
        ui::KeyCode key;
        std::size_t focused, top;
    };
    // With eight rows, End puts the top at 100000 - 8 = 99992. PgUp goes back eight items to
    // 99991, above the top, so the top follows. PgDn from 1 reaches 9, and the top moves just far
    // enough to show it in the last row: 9 - 7 = 2. The next Up stays in view and leaves the top
    // alone.
    for (const Step& s : {Step{kb::kEnd, 99999, 99992}, Step{kb::kPgUp, 99991, 99991},
                          Step{kb::kUp, 99990, 99990}, Step{kb::kHome, 0, 0}, Step{kb::kDown, 1, 0},
                          Step{kb::kPgDn, 9, 2}, Step{kb::kUp, 8, 2}}) {
        EXPECT_EQ(send(Event::key(s.key)).type, ui::EventType::Nothing);
        EXPECT_EQ(list->focusedItem(), s.focused);
        EXPECT_EQ(list->topItem(), s.top);
    }
    EXPECT_EQ(told, (std::vector<std::size_t>{99999, 99991, 99990, 0, 1, 9, 8}));
    // The bar follows the focused item, not the top one, so its maximum is the last index.
    EXPECT_EQ(bar->value(), 8);
    EXPECT_EQ(bar->maximum(), 99999);
}

TEST_F(ListTest, DrawingReadsOnlyTheVisibleRows) {
    send(Event::key(kb::kEnd));
    ui::ScreenBuffer s(34, 10);
    ui::Canvas c(s, ui::ColourScheme::get(ui::SchemeKind::Colour), {0, 0}, s.bounds());
    // Reset after End, so that only the reads made by drawing are counted.
    list->texts = 0;
    d.draw(c);
    EXPECT_EQ(list->texts, 8u);
    EXPECT_EQ(ui::renderText(s, {1, 8, 32, 9})[0], " item99999                    ▼");
}

TEST_F(ListTest, MouseClickDoubleClickWheelAndScrollBar) {
    click(5, 3);
    EXPECT_EQ(list->focusedItem(), 2u);
    EXPECT_EQ(click(5, 4, true).command, 77) << "double click chooses";
    EXPECT_EQ(list->focusedItem(), 3u);
    Event wheel = Event::mouseEvent(ui::EventType::MouseWheel, {5, 4});
    wheel.wheel = 1;
    send(wheel);
    EXPECT_EQ(list->focusedItem(), 6u);
    click(31, 8);  // the ▼ of the scroll bar
    EXPECT_EQ(list->focusedItem(), 7u);
    click(31, 6);  // the track below the thumb: a page
    // A page on the bar is seven items, 7 to 14, one fewer than PgDn moves.
    EXPECT_EQ(list->focusedItem(), 14u);
    EXPECT_EQ(send(Event::key(kb::kEnter)).command, 77);
}

TEST(ListColumns, LeftAndRightMoveByAColumn) {
    ui::Dialog d({0, 0, 34, 12}, "Files");
    auto* list = d.add<NumberList>(Rect{1, 1, 33, 9}, 2, nullptr, nullptr, 40);
    d.focusFirst();
    const auto send = [&d](ui::KeyCode k) {
        Event e = Event::key(k);
        d.handleEvent(e);
    };
    send(kb::kRight);
    EXPECT_EQ(list->focusedItem(), 8u);
    send(kb::kRight);  // past the second column: scrolls by one column
    // Columns hold eight items each, so Right adds 8. Item 16 lies in the third column, and the
    // top moves on by a whole column to show it.
    EXPECT_EQ(list->focusedItem(), 16u);
    EXPECT_EQ(list->topItem(), 8u);
    send(kb::kLeft);
    send(kb::kLeft);
    EXPECT_EQ(list->topItem(), 0u);
    send(kb::kEnd);
    // The last item, 39, is in the column 32 to 39. With two columns shown, the top is 24.
    EXPECT_EQ(list->topItem(), 24u);
}

TEST(HistoryStore, NewestFirstWithoutRepeats) {
    ui::clearHistory();
    // The empty text is not stored, and the second a moves to the front instead of being added
    // again: a, then b a, then a b, then c a b.
    for (const char* t : {"a", "b", "", "a", "c"}) {
        ui::addHistory(1, t);
    }
    ui::addHistory(2, "other");
    EXPECT_EQ(ui::historyEntries(1), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(ui::historyEntries(2), std::vector<std::string>{"other"});
}

TEST(History, DownInTheLineOpensThePickListAndChoosingFillsTheLine) {
    ui::clearHistory();
    ui::addHistory(5, "/old/one");
    ui::addHistory(5, "/old/two");
    ui::MemoryBackend backend;
    uitest::TestApp app(backend);
    ui::Dialog d({5, 2, 60, 12}, "Names");
    auto* line = d.add<ui::InputLine>(Rect{3, 3, 31, 4}, 79);
    d.add<ui::History>(Rect{31, 3, 34, 4}, line, 5);
    d.add<ui::Button>(Rect{40, 6, 50, 8}, "~O~k", ui::cmOK);
    d.focusFirst();
    backend.pushText("new");
    // The first Down opens the list with the typed text on top; the next two move to the third
    // entry and Enter takes it.
    backend.pushKeys(
        {kb::kDown, kb::kDown, kb::kDown, kb::kEnter});  // "new", "/old/two", "/old/one"
    backend.pushKey(kb::kEnd);  // the chosen entry is selected: End keeps it
    backend.pushText("!");
    backend.pushKey(kb::kAltO);
    EXPECT_EQ(app.execView(&d), ui::cmOK);
    EXPECT_EQ(line->text(), "/old/one!");
    // Choosing an entry does not move it to the front: "/old/one" is still last, and the edited
    // text is stored as a new entry.
    EXPECT_EQ(ui::historyEntries(5),
              (std::vector<std::string>{"/old/one!", "new", "/old/two", "/old/one"}));
}

TEST(History, ClickOnTheButtonOpensItAndEscKeepsTheLine) {
    ui::clearHistory();
    ui::addHistory(6, "x");
    ui::MemoryBackend backend;
    uitest::TestApp app(backend);
    ui::Dialog d({5, 2, 60, 12}, "Names");
    auto* line = d.add<ui::InputLine>(Rect{3, 3, 31, 4}, 79);
    d.add<ui::History>(Rect{31, 3, 34, 4}, line, 6);
    d.focusFirst();
    line->setText("keep");
    bool listShown = false;
    // In screen cells: the dialog's corner is at 5, 2 on the desktop, which itself starts one row
    // down, and the button covers columns 31 to 33 of row 3.
    backend.pushClick({5 + 32, 1 + 2 + 3});
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        if (listShown) {
            return;
        }
        // Two children are the dialog and the open list. The first Esc closes the list, the second
        // the dialog; once the list has been seen, further calls push nothing.
        listShown = app.desktop()->children().size() == 2;
        b.pushKeys({kb::kEsc, kb::kEsc});
    };
    EXPECT_EQ(app.execView(&d), ui::cmCancel);
    EXPECT_TRUE(listShown);
    EXPECT_EQ(line->text(), "keep");
    EXPECT_EQ(ui::historyEntries(6), (std::vector<std::string>{"keep", "x"}));
}

}  // namespace
