#include <gtest/gtest.h>

#include <string>

#include "settings/external_programs_dialog.h"
#include "settings/option_dialog_fixture.h"
#include "settings/settings.h"

namespace {

using namespace tambrilo;
using testing_support::OptionDialogTest;
namespace kb = ui::kb;

class ExternalProgramsTest : public OptionDialogTest {
  protected:
    // Replaces the three command lines, then ends with `last`.
    static void typeAll(ui::MemoryBackend& b, ui::KeyCode last) {
        for (const char* command : {"less -R", "vi", "mutt -s test"}) {
            erase(b);
            b.pushText(command);
            b.pushKey(kb::kTab);
        }
        if (last == kb::kEsc) {
            b.pushKey(kb::kEsc);
        } else {
            b.pushKey(kb::kEnter);  // Ok has the focus now
        }
    }
};

TEST_F(ExternalProgramsTest, OkKeepsTheCommandLinesAsTyped) {
    Settings.ExternalProgramData = {"more", "ed", ""};
    Run(ExternalPrograms, [](ui::MemoryBackend& b) { typeAll(b, kb::kEnter); });
    EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "less -R");
    EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, "vi");
    EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "mutt -s test");
}

TEST_F(ExternalProgramsTest, EscChangesNothing) {
    Settings.ExternalProgramData = {"more", "", "ed "};
    Run(ExternalPrograms, [](ui::MemoryBackend& b) { typeAll(b, kb::kEsc); });
    EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "more");
    EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, "");
    EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "ed ");
}

TEST_F(ExternalProgramsTest, ShowsItsTitleAndLabels) {
    Run(ExternalPrograms, keyScript({}));
    const auto text = openText({13, 5, 67, 17});
    ASSERT_EQ(text.size(), 12u);
    EXPECT_NE(text[0].find(" External Program Commandlines "), std::string::npos);
    EXPECT_EQ(text[2].rfind("║  Your favourite file-viewer: ", 0), 0u);
    EXPECT_EQ(text[5].rfind("║  Your favourite wordprocessor: ", 0), 0u);
    EXPECT_EQ(text[8].rfind("║  Your favourite message-editor: ", 0), 0u);
}

}  // namespace
