/*
 * Opens the external program dialog without a terminal, types keys into it and checks the global
 * Settings, the drawn text and the fallback named for an empty command line. The dialog tests fill
 * Settings.ExternalProgramData first, then call Run, which queues the keys before the dialog
 * starts. A script that leaves the dialog open makes the fixture keep the screen, which openText
 * reads afterwards, and end the dialog with Esc. The last test asks commandLineInEffect directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/external_programs_dialog.h"
#include "settings/option_dialog_fixture.h"
#include "settings/program_fallback.h"
#include "settings/settings.h"
#include "util/helper_environment.h"

namespace {

using namespace tambrilo;
using testing_support::OptionDialogTest;
namespace kb = ui::kb;

class ExternalProgramsTest : public OptionDialogTest {
  protected:
    // Replaces the three command lines, then ends with `last`.
    static void typeAll(ui::MemoryBackend& b, ui::KeyCode last) {
        for (const char* command : {"less -R", "vi", "mutt -s test"}) {
            // erase sends kSettingLength + 1 backspaces, so a stored "more" or "ed " is gone
            // before the new command is typed.
            erase(b);
            b.pushText(command);
            b.pushKey(kb::kTab);
        }
        // Esc comes after all three lines were retyped, so the Esc case proves that edits are
        // dropped, not that none were made.
        if (last == kb::kEsc) {
            b.pushKey(kb::kEsc);
        } else {
            b.pushKey(kb::kEnter);  // Ok has the focus now
        }
    }
};

// Ok keeps the command lines as typed; Esc changes nothing.
TEST_F(ExternalProgramsTest, OkKeepsWhatWasTypedEscKeepsWhatWasStored) {
    // The Esc row stores an empty line and "ed " with a trailing blank, so trimming or filling in
    // a fallback on cancel would show up as a difference.
    const struct {
        const char* what;
        ui::KeyCode last;
        TExternalProgramData stored, after;
    } cases[] = {
        {"Ok", kb::kEnter, {"more", "ed", ""}, {"less -R", "vi", "mutt -s test"}},
        {"Esc", kb::kEsc, {"more", "", "ed "}, {"more", "", "ed "}},
    };
    for (const auto& c : cases) {
        Settings.ExternalProgramData = c.stored;
        Run(ExternalPrograms, [&](ui::MemoryBackend& b) { typeAll(b, c.last); });
        EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, c.after.ViewerCmd) << c.what;
        EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, c.after.EditorCmd) << c.what;
        EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, c.after.MessageEditorCmd)
            << c.what;
    }
}

TEST_F(ExternalProgramsTest, ShowsTheStoredCommandLinesInItsPicture) {
    Settings.ExternalProgramData = {"less -R", "vi", "mutt"};
    // Pins the fallback search, so that the "When empty" rows of the picture do not depend on the
    // machine. It has to be in place before Run draws the dialog.
    const ::testing_support::HelperEnvironment helpers(false);  // what is used when empty
    // With no keys the script is exhausted at once, and the kept screen shows the dialog
    // untouched.
    Run(ExternalPrograms, keyScript({}));
    // clang-format off
    const std::vector<std::string> picture = {
        "╔═[■]══════ External Program Commandlines ═══════════╗",
        "║                                                    ║",
        "║  Your favourite file-viewer:                Ok   ▄ ║",
        "║  less -R                                 ▀▀▀▀▀▀▀▀▀ ║",
        "║  When empty: none found                   Cancel ▄ ║",
        "║  Your favourite wordprocessor:           ▀▀▀▀▀▀▀▀▀ ║",
        "║  vi                                                ║",
        "║  When empty: none found                            ║",
        "║  Your favourite message-editor:                    ║",
        "║  mutt                                              ║",
        "║  When empty: none found                            ║",
        "╚════════════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(openText({13, 5, 67, 17}), picture);
}

// An empty string differs from nullptr here: the variable is then set, but to nothing.
struct HelperCase {
    const char* name;
    bool sensibleOnPath;
    const char* pager;               // nullptr: unset
    const char* visual;              // nullptr: unset
    const char* editor;              // nullptr: unset
    std::vector<std::string> shown;  // under the viewer, editor and message-editor lines
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HelperCase; failures then print the name instead of raw bytes.
inline void PrintTo(const HelperCase& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class EmptyLines : public ExternalProgramsTest, public testing::WithParamInterface<HelperCase> {};

// The dialog shows the stored lines as they are, empty ones empty, and
// names under each what runs while it is empty.
TEST_P(EmptyLines, StayEmptyAndTheDialogNamesWhatRunsInstead) {
    const HelperCase& c = GetParam();
    const testing_support::HelperEnvironment helpers(c.sensibleOnPath);
    const std::pair<const char*, const char*> variables[] = {
        {"PAGER", c.pager}, {"VISUAL", c.visual}, {"EDITOR", c.editor}};
    for (const auto& [name, value] : variables) {
        // Null values are skipped, not set to "", which keeps the rows "EditorOnly" and "Nothing"
        // different.
        if (value != nullptr) {
            testing_support::HelperEnvironment::set(name, value);
        }
    }
    Settings.ExternalProgramData = {"", "", ""};
    Run(ExternalPrograms, keyScript({}));
    std::vector<std::string> shown;
    // Rows count from the dialog's top border: row 3 is the viewer's input line at desktop y 8,
    // and its fallback text is at y 9.
    for (const int row : {3, 6, 9}) {
        // The input line, then the text under it (dialog at 13,5; lines at 2..38).
        const std::string line = openText({15, 5 + row, 51, 6 + row}).at(0);
        EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << line;
        const std::string under = openText({16, 6 + row, 51, 7 + row}).at(0);
        // Cuts the padding on the right. On a blank row find_last_not_of gives npos, npos + 1
        // wraps to 0, and the result is "".
        shown.push_back(under.substr(0, under.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(shown, c.shown);
    // The first run ended with Esc. This one accepts the dialog, to prove that the fallback shown
    // under a line is not stored as its command.
    Run(ExternalPrograms, keyScript({kb::kEnter}));
    EXPECT_EQ(Settings.ExternalProgramData.ViewerCmd, "");
    EXPECT_EQ(Settings.ExternalProgramData.EditorCmd, "");
    EXPECT_EQ(Settings.ExternalProgramData.MessageEditorCmd, "");
}

// Row by row: the sensible programs win over set variables, $VISUAL wins over $EDITOR, and a
// variable set to "" counts as unset. The message editor has the editor's fallback in each row.
// Names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptyLines,
    testing::Values(HelperCase{"Sensible",
                               true,
                               "more",
                               nullptr,
                               "nano",
                               {"When empty: sensible-pager", "When empty: sensible-editor",
                                "When empty: sensible-editor"}},
                    HelperCase{"Variables",
                               false,
                               "less -R",
                               "vim",
                               "nano",
                               {"When empty: less -R ($PAGER)", "When empty: vim ($VISUAL)",
                                "When empty: vim ($VISUAL)"}},
                    HelperCase{"EditorOnly",
                               false,
                               "",
                               "",
                               "nano",
                               {"When empty: none found", "When empty: nano ($EDITOR)",
                                "When empty: nano ($EDITOR)"}},
                    HelperCase{"Nothing",
                               false,
                               nullptr,
                               nullptr,
                               nullptr,
                               {"When empty: none found", "When empty: none found",
                                "When empty: none found"}}),
    [](const testing::TestParamInfo<HelperCase>& p) { return std::string(p.param.name); });

TEST(CommandLineInEffect, IsTheSettingWhenItIsNotEmpty) {
    const testing_support::HelperEnvironment helpers(true);
    // Two blanks are not empty and come back unchanged; only the "" of the message editor falls
    // through to sensible-editor.
    Settings.ExternalProgramData = {"less", "  ", ""};
    EXPECT_EQ(commandLineInEffect(ExternalProgram::Viewer), "less");
    EXPECT_EQ(commandLineInEffect(ExternalProgram::Editor), "  ");
    EXPECT_EQ(commandLineInEffect(ExternalProgram::MessageEditor), "sensible-editor");
    Settings.ExternalProgramData = {};
}

}  // namespace
