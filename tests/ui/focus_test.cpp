// Where the focus goes: hidden views never get it, and a modal dialog gives
// it back to the view that had it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/group.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace {

namespace kb = ui::kb;
using ui::Rect;

// Draws nothing: a test tells the controls apart by the letter alone.
class Control : public ui::View {
  public:
    Control(char letter, bool visible) : View({0, 0, 1, 1}), name(letter) {
        setSelectable(true);
        setVisible(visible);
    }
    void draw(ui::Canvas&) const override {}
    char name;
};

// Hidden controls first, between and last, so that every move passes one.
struct Controls {
    // Has to stay the first member: the pointers below are initialised by adding to it, in
    // declaration order, which also fixes the order h a h c h that the moves run through.
    ui::Group group{{0, 0, 10, 10}};
    Control* add(char name, bool visible) { return group.add<Control>(name, visible); }
    Control* hiddenFirst = add('h', false);
    Control* a = add('a', true);
    Control* hiddenBetween = add('h', false);
    Control* c = add('c', true);
    Control* hiddenLast = add('h', false);

    char current() const {
        // The cast holds because add() puts nothing but Control into the group. A null current is
        // reported as '-'.
        const auto* control = static_cast<const Control*>(group.current());
        return control == nullptr ? '-' : control->name;
    }
};

TEST(Focus, MovesPassHiddenViews) {
    struct Case {
        char from;  // '-' for none
        bool forward;
        char to;
    };
    const Case cases[] = {
        {'-', true, 'a'},  {'a', true, 'c'},  {'c', true, 'a'},
        {'-', false, 'c'}, {'a', false, 'c'}, {'c', false, 'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from ") + c.from + (c.forward ? " forward" : " backward"));
        // A new group for each case, so one move cannot set the start of the next. Forward from c,
        // the move passes the last hidden view, wraps round, passes the first one and lands on a.
        Controls controls;
        controls.group.setCurrent(c.from == 'a'   ? controls.a
                                  : c.from == 'c' ? controls.c
                                                  : nullptr);
        EXPECT_TRUE(controls.group.focusNext(c.forward));
        EXPECT_EQ(controls.current(), c.to);
    }
    Controls controls;
    controls.group.focusFirst();
    EXPECT_EQ(controls.current(), 'a');
}

TEST(Focus, NoVisibleViewTakesNoFocus) {
    Controls controls;
    controls.a->setVisible(false);
    controls.c->setVisible(false);
    // All five are hidden by now, so there is no view to move to: focusNext returns false and
    // current is null.
    EXPECT_FALSE(controls.group.focusNext(true));
    EXPECT_EQ(controls.current(), '-');
}

// The focus is back where it was once the dialog has ended, whether the
// dialog was inserted for its run or was on the desktop already.
TEST(Focus, ModalDialogGivesTheFocusBack) {
    for (const bool onDesktopAlready : {false, true}) {
        SCOPED_TRACE(onDesktopAlready ? "on the desktop already" : "inserted for the run");
        ui::MemoryBackend backend;
        uitest::TestApp app(backend);
        ui::Desktop& desktop = *app.desktop();
        auto* window = desktop.add<ui::Window>(Rect{0, 0, 30, 10}, "Files");
        auto* inside = window->add<ui::Button>(Rect{2, 2, 12, 4}, "~O~k", ui::cmOK);
        window->focusFirst();
        desktop.setCurrent(window);
        // A local declared after the app and so destroyed before it. When the test has inserted it
        // itself, the remove() below takes it off the desktop first.
        ui::Dialog dialog({10, 3, 50, 12}, "Question");
        dialog.add<ui::Button>(Rect{2, 2, 12, 4}, "~Y~es", ui::cmYes);
        if (onDesktopAlready) {
            desktop.insertView(&dialog);
        }
        bool dialogHadTheFocus = false;
        // No key is queued beforehand, so this runs while the dialog is modal. The flag must be
        // taken here, as the focus is back in the window once execView returns. Esc then ends the
        // run with cmCancel.
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            dialogHadTheFocus = desktop.current() == &dialog && !inside->focused();
            b.pushKey(kb::kEsc);
        };
        EXPECT_EQ(app.execView(&dialog), ui::cmCancel);
        EXPECT_TRUE(dialogHadTheFocus);
        EXPECT_EQ(desktop.current(), window);
        EXPECT_TRUE(inside->focused());
        if (onDesktopAlready) {
            desktop.remove(&dialog);
        }
    }
}

}  // namespace
