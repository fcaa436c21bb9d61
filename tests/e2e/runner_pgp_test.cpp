// Running PGP from the shell in a real terminal, with the test double in
// PGP's place: the command line, the directories, the reports of a PGP that
// cannot be started, Ctrl-C, and a child that leaves the terminal in a mess.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "harness/pgp_double_log.h"
#include "shell_e2e_fixture.h"

namespace {

using harness::Key;
using shelle2e::MenuBarText;
using shelle2e::ShellTest;

class RunnerPgp : public ShellTest {
  protected:
    void StartWith(const shelle2e::Config& config, std::vector<std::string> env = {}) {
        WriteConfig(config);
        harness::Options options;
        options.env = std::move(env);
        Start(options);
        ASSERT_TRUE(WaitForShell());
    }
    int Count(const std::string& text) const {
        int n = 0;
        const std::string screen = term_->screenText();
        for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(RunnerPgp, GenerateKeyPairRunsPgpWithKgInTheKeyringDirectory) {
    StartWith(SetUpConfig());
    const std::string before = CurrentDirOfShell();
    term_->alt('g');
    ASSERT_TRUE(term_->waitForText("Press any key"));
    EXPECT_EQ(term_->row(0), "-kg");
    EXPECT_TRUE(term_->contains("pgp_double: 1 arguments"));
    EXPECT_FALSE(term_->altScreen());
    const auto runs = harness::ReadPgpDoubleLog(log());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv0, (dir_.path() / "pgp_double").string());
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"-kg"});
    EXPECT_EQ(runs[0].cwd, keyDir());
    EXPECT_EQ(runs[0].tty, "cooked");
    term_->type(" ");
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    EXPECT_TRUE(term_->row(24).find("Alt-X Exit") != std::string::npos);
    EXPECT_FALSE(term_->contains("Press any key"));
    EXPECT_EQ(CurrentDirOfShell(), before);
    term_->alt('x');
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0));
    ExpectRestored();
}

struct MissingCase {
    const char* swapMode;
    std::vector<std::string> report;
};

TEST_F(RunnerPgp, MissingPgpIsReportedAndAnsweredByTwoPrompts) {
    const MissingCase cases[] = {
        {"ALL",
         {"Doserror 0", "nothere could not be found, please take a look at the Directories",
          "submenu of the Options menu or set the PGPPATH environmnet variable."}},
        {"NONE",
         {"Doserror 2", "nothere could not be found, please take a look at the Directories",
          "submenu of the Options menu or set the PGPPATH environmnet variable."}},
    };
    for (const MissingCase& c : cases) {
        shelle2e::Config config = SetUpConfig();
        config.pgpExeName = "nothere";
        config.swapMode = c.swapMode;
        StartWith(config);
        term_->alt('g');
        ASSERT_TRUE(term_->waitForText("Press any key")) << c.swapMode;
        std::vector<std::string> shown;
        for (int y = 1; y <= static_cast<int>(c.report.size()); ++y)
            shown.push_back(term_->row(y));
        EXPECT_EQ(term_->row(0), "-kg");
        EXPECT_EQ(shown, c.report) << c.swapMode;
        EXPECT_EQ(Count("Press any key"), 1);
        term_->type("a");
        ASSERT_TRUE(term_->waitUntil([&] { return Count("Press any key") == 2; }, "second prompt"))
            << c.swapMode;
        EXPECT_FALSE(term_->contains(MenuBarText));
        term_->type("a");
        ASSERT_TRUE(term_->waitForText(MenuBarText)) << c.swapMode;
        term_->alt('x');
        ASSERT_TRUE(term_->waitForExit());
        EXPECT_TRUE(term_->exitedWith(0));
    }
}

TEST_F(RunnerPgp, CtrlCDuringTheChildReachesTheChildOnly) {
    StartWith(SetUpConfig(), {"PGP_DOUBLE_WAIT=1"});
    term_->alt('g');
    ASSERT_TRUE(term_->waitForText("pgp_double: 1 arguments"));
    term_->ctrl('c');
    // The double died of the interrupt before it could write its record.
    ASSERT_TRUE(term_->waitForText("Press any key"));
    EXPECT_TRUE(harness::ReadPgpDoubleLog(log()).empty());
    EXPECT_TRUE(term_->running());
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    term_->alt('x');
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0));
}

TEST_F(RunnerPgp, ScreenComesBackIntactAfterAChildThatMessesUpTheTerminal) {
    StartWith(SetUpConfig(), {"PGP_DOUBLE_MESS=1"});
    const std::string menuRow = term_->row(0);
    const std::string statusRow = term_->row(24);
    const int menuColour = term_->attribute(6, 0);
    const int deskColour = term_->attribute(40, 10);
    term_->alt('g');
    ASSERT_TRUE(term_->waitForText("Press any key"));
    term_->type("q");
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    term_->pump(100);
    EXPECT_EQ(term_->row(0), menuRow);
    EXPECT_EQ(term_->row(24), statusRow);
    EXPECT_EQ(term_->attribute(6, 0), menuColour);
    EXPECT_EQ(term_->attribute(40, 10), deskColour);
    // Keys still work: the About box opens and closes.
    term_->alt('a');
    ASSERT_TRUE(term_->waitForText(shelle2e::AboutTitle));
    term_->press(Key::Esc);
    ASSERT_TRUE(term_->waitForTextGone(shelle2e::AboutTitle));
    term_->alt('x');
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0));
    ExpectRestored();
}

}  // namespace
