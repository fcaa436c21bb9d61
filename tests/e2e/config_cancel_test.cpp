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

const char* const kTrailer =
    "# End of configuration file, blank lines are intended for future enhancements.";

// A file with the directories and the executable name empty.
std::string oldFile() {
    std::vector<std::string> lines(24);
    lines[0] = "# old header";
    lines[4] = "DISK";
    lines[10] = "view";
    lines[11] = "edit";
    lines[12] = "mail";
    lines[22] = "COLOR";
    lines[23] = kTrailer;
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

TEST_F(ConfigCancel, EscInEveryDialogChangesNothingBeyondItsPreparation) {
    env.push_back("PGPPATH=" + path("pgpdir") + "/");
    dir.write("TAMBRILO.CFG", oldFile());
    start();
    openOption('d', "Directory setup");
    term->type("typed");
    ASSERT_TRUE(term->waitForText("typed"));
    close(Key::Esc, "Directory setup");
    openOption('w', "Swapping options");
    term->alt('w');
    term->press(Key::Tab);
    term->type("typed");
    ASSERT_TRUE(term->waitForText("typed"));
    close(Key::Esc, "Swapping options");
    openOption('e', "External Program Commandlines");
    term->type("typed");
    ASSERT_TRUE(term->waitForText("typed"));
    close(Key::Esc, "External Program Commandlines");
    openOption('v', "Video configuration");
    term->alt('m');
    ASSERT_TRUE(term->waitForText("(•) Monochrome"));
    close(Key::Esc, "Video configuration");
    saveOptions();
    quit();

    std::vector<std::string> expected(24);
    expected[0] = "# Begin of configuration file for and created by Tambrilo 0.99\xe1 on " +
                  tambrilo::DateStamp() + ".";
    expected[1] = path("pgpdir") + "/";  // PGPPATH as it stands: it holds pgp
    expected[2] = path("pgpdir") + "/";  // the keyrings' default, PGPPATH again
    expected[3] = dir.path().string();   // TEMP
    expected[4] = "DISK";
    expected[5] = "pgp";
    expected[10] = "view";
    expected[11] = "edit";
    expected[12] = "mail";
    expected[22] = "COLOR";
    expected[23] = kTrailer;
    EXPECT_EQ(configLines(), expected);
}

}  // namespace
