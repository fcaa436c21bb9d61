/*
 * Runs the application loop against a MemoryBackend, which plays back queued events and keeps the
 * screen in memory. The modal tests share DialogRun: a queued command makes the application
 * execute an ActionDialog, and the events queued after it go to that dialog until it closes. What
 * reached the dialog is recorded in `seen`, and what reached the application in `commands`. The
 * other tests call the application directly and use onExhausted, which the backend calls when its
 * queue is empty, to look at the screen or to queue more events.
 */
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/static_text.h"
#include "ui_fixture.h"

namespace {

using uitest::TestApp;
namespace kb = ui::kb;
using ui::Rect;

constexpr ui::Command cmOpenDialog = 500;
constexpr ui::Command cmAction = 123;

// A dialog that, like the file dialog, acts on a command of its own and
// stays open; it records every command that reaches its own handler.
class ActionDialog : public ui::Dialog {
  public:
    ActionDialog() : Dialog({10, 3, 60, 15}, "Actions") {
        line = add<ui::InputLine>(Rect{2, 3, 30, 4}, 20);
        add<ui::Label>(Rect{2, 2, 20, 3}, "~N~ame", line);
        add<ui::Button>(Rect{35, 2, 46, 4}, "~V~iew", cmAction);
        add<ui::Button>(Rect{35, 4, 46, 6}, "~C~ancel", ui::cmCancel);
        // Puts the focus on the input line, so the tests can type without moving there first.
        focusFirst();
    }
    void handleEvent(ui::Event& e) override {
        // The base class goes first, because it turns keys and clicks into commands. A cancel is
        // dealt with there and does not show up in `seen`.
        Dialog::handleEvent(e);
        if (e.type != ui::EventType::Command) {
            return;
        }
        seen.push_back(e.command);
        if (e.command == cmAction) {
            // Marks the command as handled, so that it goes no further than this dialog.
            e.clear();
        }
    }
    ui::InputLine* line;
    std::vector<ui::Command> seen;
};

struct DialogRun {
    // Declared before the application, which is built on it, and so destroyed after it.
    ui::MemoryBackend backend;
    TestApp app{backend};
    ActionDialog dialog;
    ui::Command result = ui::cmNone;
    DialogRun() {
        // execView runs its own loop and returns once the dialog closes. `result` stays cmNone if
        // the dialog was not opened.
        app.onCommand = [this](ui::Command c) {
            if (c == cmOpenDialog) {
                result = app.execView(&dialog);
            }
        };
        // Queued in the constructor, ahead of whatever a test adds, so the dialog is open before
        // the first key arrives.
        backend.pushCommand(cmOpenDialog);
    }
};

TEST(ModalDialog, KeysBelongToTheDialogNotToMenuHotKeys) {
    DialogRun r;
    r.backend.pushText("abc");
    // Left puts the cursor before "c" and Del removes it. Ins twice switches the insert mode there
    // and back, so the "z" typed later gives "abz".
    r.backend.pushKeys({kb::kLeft, kb::kDel, kb::kIns, kb::kIns});  // Del and Ins are menu hot keys
    r.backend.pushKeys({kb::kAltA, kb::kAltF, kb::kF10, kb::kAltX});  // hot key, title, status keys
    r.backend.pushText("z");
    r.backend.pushKeys({kb::kTab, kb::kTab, kb::kEnter});  // Tab moves focus: Cancel
    r.backend.pushKey(kb::kTab);                           // after the dialog: the menu hot key
    r.app.run();
    EXPECT_EQ(r.result, ui::cmCancel);
    EXPECT_EQ(r.dialog.line->text(), "abz");
    EXPECT_EQ(r.app.commands, (std::vector<ui::Command>{cmOpenDialog, uitest::cmSwitchKey}));
    // The status line's commands reached the dialog and went no further.
    EXPECT_EQ(r.dialog.seen, (std::vector<ui::Command>{ui::cmMenu, ui::cmQuit}));
}

TEST(ModalDialog, OwnCommandsReachTheDerivedHandlerAndTheDialogStaysOpen) {
    DialogRun r;
    r.backend.pushKey(kb::kAltV);
    // The desktop starts at row 1, the dialog at {10, 3} in it and the button at {35, 2} in the
    // dialog, so {46, 6} lies one column inside the button.
    r.backend.pushClick({10 + 36, 1 + 3 + 2});  // the face of "~V~iew"
    r.backend.pushClick({1, 24});               // status line: Alt-X Exit
    r.backend.pushKey(kb::kEsc);
    r.app.run();
    EXPECT_EQ(r.result, ui::cmCancel);
    // Alt-V and the click give one cmAction each, and the dialog stays open after both. The status
    // line's cmQuit arrives here too and does not end the program.
    EXPECT_EQ(r.dialog.seen, (std::vector<ui::Command>{cmAction, cmAction, ui::cmQuit}));
    EXPECT_EQ(r.app.commands, std::vector<ui::Command>{cmOpenDialog});
}

TEST(ModalDialog, MenuBarClicksAreIgnoredWhileItRuns) {
    DialogRun r;
    r.backend.pushClick({6, 0});           // "File" title
    r.backend.pushKey(kb::kEnter);         // would choose a menu item if the menu had opened
    // Column 3 of the top border, again with one row added for the menu bar. If the menu had
    // opened, it would have taken the Enter before.
    r.backend.pushClick({10 + 3, 1 + 3});  // the close icon
    r.app.run();
    EXPECT_EQ(r.result, ui::cmCancel);
    EXPECT_EQ(r.app.commands, std::vector<ui::Command>{cmOpenDialog});
    EXPECT_EQ(r.app.desktop()->children().size(), 0u);
}

TEST(Application, IdleRunsWhenNoEventWaitsThenTheLoopBlocks) {
    ui::MemoryBackend backend;
    TestApp app(backend);
    backend.pushKey(ui::charCode('x'));
    backend.pushKey(ui::charCode('y'));
    std::vector<int> idlesAtBlock;
    // Runs when the queued keys are used up, just before the loop would wait, and notes how often
    // idle has run by then.
    backend.onExhausted = [&](ui::MemoryBackend&) { idlesAtBlock.push_back(app.idles); };
    app.run();
    // Two keys but a single idle call: idle does not run while an event is still waiting.
    EXPECT_EQ(idlesAtBlock, std::vector<int>{1}) << "idle once, before the one blocking wait";
    EXPECT_EQ(backend.blockingWaits, 1);
    EXPECT_GE(backend.presents, 1);
}

TEST(Application, SuspendKeepsTheScreenAndResumePutsItBack) {
    ui::MemoryBackend backend;
    TestApp app(backend);
    app.redraw();
    // A copy, because the backend's screen is overwritten below.
    const ui::ScreenBuffer before = backend.screen;
    app.suspend();
    backend.screen = ui::ScreenBuffer(80, 25);  // the child program's screen
    app.resume();
    EXPECT_EQ(backend.suspends, 1);
    EXPECT_EQ(backend.resumes, 1);
    EXPECT_EQ(backend.screen, before);
    EXPECT_EQ(ui::renderText(before, {0, 24, 20, 25})[0], " Alt-X Exit  F10 Men");
}

TEST(MessageBox, IsCentredTitledAndReturnsTheButtonsCommand) {
    struct Case {
        ui::MessageKind kind;
        unsigned buttons;
        ui::KeyCode key;
        ui::Command result;
        std::string title;
    };
    // Esc gives cmCancel even in a box with Ok alone, a plain "n" presses No without Alt, and Tab
    // moves from Ok to Cancel before Enter.
    for (const Case& c :
         {Case{ui::MessageKind::Warning, ui::mb::kOk, kb::kEnter, ui::cmOK, " Warning "},
          Case{ui::MessageKind::Error, ui::mb::kOk, kb::kEsc, ui::cmCancel, " Error "},
          Case{ui::MessageKind::Confirm, ui::mb::kYes | ui::mb::kNo, ui::charCode('n'), ui::cmNo,
               " Confirm "},
          Case{ui::MessageKind::Information, ui::mb::kOk | ui::mb::kCancel, kb::kTab, ui::cmCancel,
               " Information "}}) {
        ui::MemoryBackend backend;
        TestApp app(backend);
        std::vector<std::string> seen;
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            // The hook may be called again while the box closes; the picture and the key belong to
            // the first call.
            if (!seen.empty()) {
                return;
            }
            // On 80 by 25, (80 - 40) / 2 gives column 20. The desktop has 23 rows, so (23 - 9) / 2
            // = 7, and the menu bar makes that screen row 8.
            seen = ui::renderText(b.screen, {20, 8, 60, 17});  // 40 by 9, centred
            b.pushKey(c.key);
            if (c.key == kb::kTab) {
                b.pushKey(kb::kEnter);
            }
        };
        const ui::Command got = ui::messageBox(
            app, "Sorry, but you did not set up Tambrilo properly.", c.kind, c.buttons);
        EXPECT_EQ(got, c.result);
        ASSERT_EQ(seen.size(), 9u);
        EXPECT_NE(seen[0].find(c.title), std::string::npos) << seen[0];
        // substr counts bytes, and the corner sign takes three of them in UTF-8.
        EXPECT_EQ(seen[0].substr(0, 3), "╔");
        EXPECT_EQ(seen[2], "║  Sorry, but you did not set up       ║");
        EXPECT_EQ(seen[3], "║  Tambrilo properly.                  ║");
    }
}

TEST(Application, ResizeRedrawsAtTheNewSizeAndRecentresDialogs) {
    ui::MemoryBackend backend;
    TestApp app(backend);
    ui::Dialog box({0, 0, 40, 9}, "Centred");
    box.setCentred(true);
    box.add<ui::Button>(Rect{15, 6, 25, 8}, "~O~k", ui::cmOK);
    box.focusFirst();
    int step = 0;
    Rect during;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        // The first call queues the new size. The second comes after the resize has been handled,
        // so the bounds read there are the new ones, and Enter then closes the box.
        if (step++ == 0) {
            b.pushResize({100, 31});
        } else {
            during = box.bounds();
            b.pushKey(kb::kEnter);
        }
    };
    EXPECT_EQ(app.execView(&box), ui::cmOK);
    // Bounds count from the desktop, which is now 100 by 29: (100 - 40) / 2 = 30 and (29 - 9) / 2
    // = 10, with the size still 40 by 9.
    EXPECT_EQ(during, (Rect{30, 10, 70, 19}));
    EXPECT_EQ(backend.screen.width(), 100);
    EXPECT_EQ(backend.screen.height(), 31);
    EXPECT_EQ(ui::renderText(backend.screen, {0, 30, 12, 31})[0], " Alt-X Exit ");
    // The menu bar keeps row 0 and the status line moves to row 30, which leaves the rows from 1
    // to 29 for the desktop.
    EXPECT_EQ(app.desktop()->bounds(), (Rect{0, 1, 100, 30}));
}

}  // namespace
