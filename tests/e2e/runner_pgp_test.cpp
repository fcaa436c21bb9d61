// Running PGP from the shell in a real terminal, with the test double in
// PGP's place: the command line, the directories, the reports of a PGP that
// cannot be started, Ctrl-C, and a child that leaves the terminal in a mess.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/login_user.h"
#include "shell_session.h"

namespace {

using e2e::kMenuBarText;
using harness::Key;

// Each test starts the shell through startWith, opens PGP with Alt-G, then judges the run from two
// sides: what the terminal shows, and the records the double left, read back with pgpRuns.
class RunnerPgp : public e2e::ShellSession {
  protected:
    // Skipping in SetUp keeps GoogleTest from running the test body, so no test goes on to use
    // `term`, which stays null until a shell is launched.
    void SetUp() override {
        if (auto reason = harness::loginSkipReason()) {
            GTEST_SKIP() << *reason;
        }
    }
    // The directory and the configuration file have to exist before start() launches the shell.
    // `extraEnv` replaces `env` as a whole, so entries from an earlier call in the same test do
    // not carry over.
    void startWith(const tambrilo::TSettings& settings, std::vector<std::string> extraEnv = {}) {
        makeKeyDir("keys");
        writeConfig(settings);
        env = std::move(extraEnv);
        start();
    }
    // Asks Linux's /proc where the process stands now. With an error code given, read_symlink does
    // not throw, so a process that has gone yields an empty string.
    std::string currentDirOfShell() const {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(term->pid()) + "/cwd", error)
            .string();
    }
    // Counts occurrences on the whole screen, resuming one byte after each hit, so overlapping
    // matches count too: "aa" is found twice in "aaa".
    int count(const std::string& text) const {
        int n = 0;
        const std::string screen = term->screenText();
        for (auto at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
};

// The child must run in the keyring directory while the shell ends up where it was, so the shell's
// directory is read before the run and again after it.
TEST_F(RunnerPgp, GenerateKeyPairRunsPgpWithKgInTheKeyringDirectory) {
    startWith(doubleSettings());
    const std::string before = currentDirOfShell();
    term->alt('g');
    ASSERT_TRUE(term->waitForText("Press any key"));
    EXPECT_EQ(term->row(0), "-kg");
    EXPECT_TRUE(term->contains("pgp_double: 1 arguments"));
    // PGP's output and the prompt belong to the ordinary screen; the shell must have left its
    // alternate screen before the child started.
    EXPECT_FALSE(term->altScreen());
    const auto runs = pgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].argv0, (dir.path() / "pgp_double").string());
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"-kg"});
    EXPECT_EQ(runs[0].cwd, keyDir());
    EXPECT_EQ(runs[0].tty, "cooked");
    term->type(" ");
    ASSERT_TRUE(term->waitForText(kMenuBarText));
    EXPECT_TRUE(term->row(24).find("Alt-X Exit") != std::string::npos);
    EXPECT_FALSE(term->contains("Press any key"));
    EXPECT_EQ(currentDirOfShell(), before);
    quit();
}

struct MissingCase {
    const char* swapMode;
    std::uint16_t mode;
    std::vector<std::string> report;
};

// Both swap modes share the last two lines of the report and differ in the first: "Doserror 0" for
// SwapAll, "Doserror 2" for SwapNone.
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
    // Each round launches a new shell with its own configuration, so the previous one has to be
    // ended with Alt-X at the bottom of the loop.
    for (const MissingCase& c : cases) {
        tambrilo::TSettings settings = doubleSettings();
        settings.DirectoryData.PgpExeName = "nothere";
        settings.SwapData.SwapMode = c.mode;
        startWith(settings);
        term->alt('g');
        ASSERT_TRUE(term->waitForText("Press any key")) << c.swapMode;
        std::vector<std::string> shown;
        // Row 0 holds the arguments, so the report starts at row 1: its three lines are compared
        // with rows 1 to 3.
        for (int y = 1; y <= static_cast<int>(c.report.size()); ++y) {
            shown.push_back(term->row(y));
        }
        EXPECT_EQ(term->row(0), "-kg");
        EXPECT_EQ(shown, c.report) << c.swapMode;
        EXPECT_EQ(count("Press any key"), 1);
        term->type("a");
        // The first prompt is still on the screen, so waiting for the text alone would succeed at
        // once; only a count of 2 proves that the second has come.
        ASSERT_TRUE(term->waitUntil([&] { return count("Press any key") == 2; }, "second prompt"))
            << c.swapMode;
        EXPECT_FALSE(term->contains(kMenuBarText));
        term->type("a");
        ASSERT_TRUE(term->waitForText(kMenuBarText)) << c.swapMode;
        term->alt('x');
        ASSERT_TRUE(term->waitForExit());
        EXPECT_TRUE(term->exitedWith(0));
    }
}

TEST_F(RunnerPgp, CtrlCDuringTheChildReachesTheChildOnly) {
    startWith(doubleSettings(), {"PGP_DOUBLE_WAIT=1"});
    term->alt('g');
    ASSERT_TRUE(term->waitForText("pgp_double: 1 arguments"));
    term->ctrl('c');
    // The double died of the interrupt before it could write its record.
    ASSERT_TRUE(term->waitForText("Press any key"));
    EXPECT_TRUE(pgpRuns().empty());
    EXPECT_TRUE(term->running());
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText(kMenuBarText));
    term->alt('x');
    ASSERT_TRUE(term->waitForExit());
    EXPECT_TRUE(term->exitedWith(0));
}

// What is typed once PGP has the terminal reaches PGP, however long after
// it started the keys come.
TEST_F(RunnerPgp, KeysTypedAfterTheHandOverReachTheChild) {
    startWith(doubleSettings(), {"PGP_DOUBLE_WAIT=1"});
    term->alt('g');
    ASSERT_TRUE(term->waitForText("pgp_double: 1 arguments"));
    // A pause of a second puts the keys well after the hand-over, so a shell that passed on only
    // early input would fail here.
    term->pump(1000);
    term->type("2\r");
    ASSERT_TRUE(term->waitForText("Press any key"));
    const auto runs = pgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    // Return sends CR, and a terminal in cooked mode hands it to the reader as a newline, hence
    // "2\n" for "2\r".
    EXPECT_EQ(runs[0].input, "2\n");
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText(kMenuBarText));
    quit();
}

TEST_F(RunnerPgp, ScreenComesBackIntactAfterAChildThatMessesUpTheTerminal) {
    startWith(doubleSettings(), {"PGP_DOUBLE_MESS=1"});
    // The bars' text and two colours, one in the menu bar and one on the desktop, are noted before
    // the run as the reference for the redrawn screen.
    const std::string menuRow = term->row(0);
    const std::string statusRow = term->row(24);
    const int menuColour = term->attribute(6, 0);
    const int deskColour = term->attribute(40, 10);
    term->alt('g');
    ASSERT_TRUE(term->waitForText("Press any key"));
    term->type("q");
    ASSERT_TRUE(term->waitForText(kMenuBarText));
    // The menu bar's text may be back before the rest is drawn; the short wait lets the remaining
    // output arrive before rows and colours are compared.
    term->pump(100);
    EXPECT_EQ(term->row(0), menuRow);
    EXPECT_EQ(term->row(24), statusRow);
    EXPECT_EQ(term->attribute(6, 0), menuColour);
    EXPECT_EQ(term->attribute(40, 10), deskColour);
    // Keys still work: the About box opens and closes.
    term->alt('a');
    ASSERT_TRUE(term->waitForText(e2e::kAboutTitle));
    term->press(Key::Esc);
    ASSERT_TRUE(term->waitForTextGone(e2e::kAboutTitle));
    quit();
}

}  // namespace
