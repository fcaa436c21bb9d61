/*
 * Runs askDialog on a small dialog with one name line and three buttons, its keys queued in the
 * memory backend beforehand. The record passed in fills the line, the keys change it and end the
 * dialog, and the answers carry the verdict together with the record read back. Each combination
 * gets its own backend, application and dialog, so nothing carries over between them.
 */
#include "ui/dialog_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui_fixture.h"

// A dialog asked for its answers: what is shown, what is read back, and
// which endings accept them.
namespace {

using ui::Accepting;
using ui::Rect;
namespace kb = ui::kb;

struct AskedDialog : ui::Dialog {
    AskedDialog() : Dialog({10, 4, 50, 12}, "Asked") {
        // The input line is the one control here that holds data, so a record for this dialog has
        // a single string. Being added first, it also takes the focus and the typing.
        auto* line = add<ui::InputLine>(Rect{2, 3, 30, 4}, 20);
        add<ui::Label>(Rect{2, 2, 20, 3}, "~N~ame:", line);
        add<ui::Button>(Rect{2, 5, 10, 7}, "~O~k", ui::cmOK);
        add<ui::Button>(Rect{11, 5, 21, 7}, "~C~ancel", ui::cmCancel);
        add<ui::Button>(Rect{22, 5, 30, 7}, "~Y~es", ui::cmYes);
        focusFirst();
    }
};

struct EndingCase {
    const char* ending;
    ui::KeyCode key;
    // Yes is the ending that tells the two rules apart: refused by the first, accepted by the
    // second.
    bool acceptedOnOkOnly;
    bool acceptedOnAllButCancel;
};

TEST(AskDialog, EachRuleAcceptsItsEndingsAndTheRecordIsReadBackHoweverItEnded) {
    const EndingCase cases[] = {
        {"Ok", kb::kAltO, true, true},
        {"Cancel", kb::kAltC, false, false},
        {"Esc", kb::kEsc, false, false},
        {"Yes", kb::kAltY, false, true},
    };
    for (const EndingCase& c : cases) {
        for (const Accepting accepting : {Accepting::OkOnly, Accepting::AllButCancel}) {
            ui::MemoryBackend backend;
            uitest::TestApp app(backend);
            AskedDialog dialog;
            backend.pushKey(kb::kEnd);
            backend.pushText("+typed");
            backend.pushKey(c.key);
            const ui::DialogAnswers answers =
                ui::askDialog(app, dialog, accepting, ui::DataRecord{std::string("shown")});
            const bool okOnly = accepting == Accepting::OkOnly;
            EXPECT_EQ(answers.accepted, okOnly ? c.acceptedOnOkOnly : c.acceptedOnAllButCancel)
                << c.ending << (okOnly ? ", Ok only" : ", all but Cancel");
            // Checked for refused endings too: after Cancel or Esc the record still holds what was
            // typed.
            EXPECT_EQ(answers.record, ui::DataRecord{std::string("shown+typed")}) << c.ending;
        }
    }
}

TEST(AskDialog, WithNothingShownTheDialogKeepsWhatItHeld) {
    ui::MemoryBackend backend;
    uitest::TestApp app(backend);
    AskedDialog dialog;
    // Set before the call, which then passes no record and must leave this text in place.
    dialog.setData({std::string("own")});
    backend.pushKey(kb::kAltO);
    const ui::DialogAnswers answers = ui::askDialog(app, dialog, Accepting::OkOnly);
    EXPECT_TRUE(answers.accepted);
    EXPECT_EQ(answers.record, ui::DataRecord{std::string("own")});
}

}  // namespace
