#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(ExternalProgramsTest, ShowsTheStoredCommandLinesInItsPicture) {
    Settings.ExternalProgramData = {"less -R", "vi", "mutt"};
    Run(ExternalPrograms, keyScript({}));
    // clang-format off
    const std::vector<std::string> picture = {
        "╔═[■]══════ External Program Commandlines ═══════════╗",
        "║                                                    ║",
        "║  Your favourite file-viewer:                Ok   ▄ ║",
        "║  less -R                                 ▀▀▀▀▀▀▀▀▀ ║",
        "║                                           Cancel ▄ ║",
        "║  Your favourite wordprocessor:           ▀▀▀▀▀▀▀▀▀ ║",
        "║  vi                                                ║",
        "║                                                    ║",
        "║  Your favourite message-editor:                    ║",
        "║  mutt                                              ║",
        "║                                                    ║",
        "╚════════════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(openText({13, 5, 67, 17}), picture);
}

}  // namespace
