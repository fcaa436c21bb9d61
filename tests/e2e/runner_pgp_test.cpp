// Running PGP from the shell in a real terminal, with the test double in
// PGP's place: the command line, the directories, the reports of a PGP that
// cannot be started, Ctrl-C, and a child that leaves the terminal in a mess.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell_session.h"

namespace {

using e2e::MenuBarText;
using harness::Key;

class RunnerPgp : public e2e::ShellSession {
  protected:
    void StartWith(const tambrilo::TSettings& settings, std::vector<std::string> env = {}) {
        MakeKeyDir("keys");
        WriteConfig(settings);
        env_ = std::move(env);
        Start();
    }
    std::string CurrentDirOfShell() const {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(term_->pid()) + "/cwd",
                                             error)
            .string();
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
    StartWith(DoubleSettings());
    const std::string before = CurrentDirOfShell();
    term_->alt('g');
    ASSERT_TRUE(term_->waitForText("Press any key"));
    EXPECT_EQ(term_->row(0), "-kg");
    EXPECT_TRUE(term_->contains("pgp_double: 1 arguments"));
    EXPECT_FALSE(term_->altScreen());
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv0, (dir_.path() / "pgp_double").string());
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"-kg"});
    EXPECT_EQ(runs[0].cwd, KeyDir());
    EXPECT_EQ(runs[0].tty, "cooked");
    term_->type(" ");
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    EXPECT_TRUE(term_->row(24).find("Alt-X Exit") != std::string::npos);
    EXPECT_FALSE(term_->contains("Press any key"));
    EXPECT_EQ(CurrentDirOfShell(), before);
    Quit();
}

struct MissingCase {
    const char* swapMode;
    std::uint16_t mode;
    std::vector<std::string> report;
};

TEST_F(RunnerPgp, MissingPgpIsReportedAndAnsweredByTwoPrompts) {
    const MissingCase cases[] = {
        {"ALL",
         tambrilo::SwapAll,
         {"Doserror 0", "nothere could not be found, please take a look at the Directories",
          "submenu of the Options menu or set the PGPPATH environmnet variable."}},
        {"NONE",
         tambrilo::SwapNone,
         {"Doserror 2", "nothere could not be found, please take a look at the Directories",
          "submenu of the Options menu or set the PGPPATH environmnet variable."}},
    };
    for (const MissingCase& c : cases) {
        tambrilo::TSettings settings = DoubleSettings();
        settings.DirectoryData.PgpExeName = "nothere";
        settings.SwapData.SwapMode = c.mode;
        StartWith(settings);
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
    StartWith(DoubleSettings(), {"PGP_DOUBLE_WAIT=1"});
    term_->alt('g');
    ASSERT_TRUE(term_->waitForText("pgp_double: 1 arguments"));
    term_->ctrl('c');
    // The double died of the interrupt before it could write its record.
    ASSERT_TRUE(term_->waitForText("Press any key"));
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(term_->running());
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText(MenuBarText));
    term_->alt('x');
    ASSERT_TRUE(term_->waitForExit());
    EXPECT_TRUE(term_->exitedWith(0));
}

TEST_F(RunnerPgp, ScreenComesBackIntactAfterAChildThatMessesUpTheTerminal) {
    StartWith(DoubleSettings(), {"PGP_DOUBLE_MESS=1"});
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
    ASSERT_TRUE(term_->waitForText(e2e::AboutTitle));
    term_->press(Key::Esc);
    ASSERT_TRUE(term_->waitForTextGone(e2e::AboutTitle));
    Quit();
}

}  // namespace
