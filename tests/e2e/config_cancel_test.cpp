#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_session.h"
#include "settings/date_stamp.h"

// Esc in every option dialog, then Save options: the file holds what was
// there before, except what the dialogs store before they open.
namespace {

using harness::Key;

class ConfigCancel : public e2e::ConfigSession {};

const char* const Trailer =
    "# End of configuration file, blank lines are intended for future enhancements.";

// A file with the directories and the executable name empty.
std::string OldFile() {
    std::vector<std::string> lines(24);
    lines[0] = "# old header";
    lines[4] = "DISK";
    lines[10] = "view";
    lines[11] = "edit";
    lines[12] = "mail";
    lines[22] = "COLOR";
    lines[23] = Trailer;
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

TEST_F(ConfigCancel, EscInEveryDialogChangesNothingBeyondItsPreparation) {
    env_.push_back("PGPPATH=" + Path("pgpdir") + "/");
    dir_.write("TAMBRILO.CFG", OldFile());
    Start();
    OpenOption('d', "Directory setup");
    term_->type("typed");
    ASSERT_TRUE(term_->waitForText("typed"));
    Close(Key::Esc, "Directory setup");
    OpenOption('w', "Swapping options");
    term_->alt('w');
    term_->press(Key::Tab);
    term_->type("typed");
    ASSERT_TRUE(term_->waitForText("typed"));
    Close(Key::Esc, "Swapping options");
    OpenOption('e', "External Program Commandlines");
    term_->type("typed");
    ASSERT_TRUE(term_->waitForText("typed"));
    Close(Key::Esc, "External Program Commandlines");
    OpenOption('v', "Video configuration");
    term_->alt('m');
    ASSERT_TRUE(term_->waitForText("(•) Monochrome"));
    Close(Key::Esc, "Video configuration");
    SaveOptions();
    Quit();

    std::vector<std::string> expected(24);
    expected[0] = "# Begin of configuration file for and created by Tambrilo 0.99\xe1 on " +
                  tambrilo::DateStamp() + ".";
    expected[1] = Path("pgpdir") + "/";  // PGPPATH as it stands: it holds pgp
    expected[2] = Path("pgpdir") + "/";  // the keyrings' default, PGPPATH again
    expected[3] = dir_.path().string();  // TEMP
    expected[4] = "DISK";
    expected[5] = "pgp";
    expected[10] = "view";
    expected[11] = "edit";
    expected[12] = "mail";
    expected[22] = "COLOR";
    expected[23] = Trailer;
    EXPECT_EQ(ConfigLines(), expected);
}

}  // namespace
