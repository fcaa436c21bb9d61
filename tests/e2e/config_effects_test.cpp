#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config_session.h"
#include "harness/pgp_double_log.h"

// Saved options that take effect at the next start, and a save that fails.
namespace {

using harness::Key;
namespace fs = std::filesystem;

class ConfigEffects : public e2e::ConfigSession {
  protected:
    // Generate key pair runs PGP at once; waits for the end of the run.
    void RunPgpOnce() {
        term_->alt('g');
        ASSERT_TRUE(term_->waitForText("Press any key"));
    }
    // A failed run asks for a key after its report and again at its end.
    void BackFromPgp(int prompts) {
        for (int i = 0; i < prompts; ++i) {
            term_->type(" ");
            term_->pump(50);
        }
        ASSERT_TRUE(term_->waitForText("Alt-X Exit"));
        ASSERT_TRUE(term_->waitForTextGone("Press any key"));
    }
    void ChooseSwapping(char hotLetter) {
        OpenOption('w', "Swapping options");
        term_->alt(hotLetter);
        term_->press(Key::Tab);
        term_->press(Key::Tab);
        Close(Key::Enter, "Swapping options");
    }
};

// A cell of the desktop and one of the menu bar, away from any text.
constexpr int DesktopX = 40, DesktopY = 12;
constexpr int MenuX = 70, MenuY = 0;

TEST_F(ConfigEffects, MonochromeSavedStartsTheNextRunInTheMonochromeScheme) {
    Start();
    EXPECT_EQ(term_->attribute(DesktopX, DesktopY), 0x17) << "colour scheme at first";
    EXPECT_EQ(term_->attribute(MenuX, MenuY), 0x70);
    EXPECT_FALSE(term_->cell(MenuX, MenuY).reverse);
    OpenOption('v', "Video configuration");
    term_->alt('m');
    term_->press(Key::Tab);
    Close(Key::Enter, "Video configuration");
    EXPECT_EQ(term_->attribute(DesktopX, DesktopY), 0x17) << "the running screen stays";
    SaveOptions();
    Quit();
    EXPECT_EQ(ConfigLines().at(22), "MONO");

    Start();
    // Attributes only: grey on black, the bars in reverse video.
    EXPECT_EQ(term_->attribute(DesktopX, DesktopY), 0x07) << term_->dump();
    EXPECT_FALSE(term_->cell(DesktopX, DesktopY).reverse);
    EXPECT_EQ(term_->attribute(MenuX, MenuY), 0x07);
    EXPECT_TRUE(term_->cell(MenuX, MenuY).reverse);
    Quit();
}

TEST_F(ConfigEffects, NoneSavedMakesTheNextPgpRunAPlainOne) {
    Start();
    ChooseSwapping('w');
    SaveOptions();
    Quit();
    EXPECT_EQ(ConfigLines().at(4), "NONE");
    EXPECT_EQ(ConfigLines().at(1), Path("pgpdir"));  // the stored default: PGPPATH holds pgp
    fs::remove(dir_.file("pgpdir/pgp"));

    Start();
    // A plain run leaves the system's error: file not found.
    RunPgpOnce();
    EXPECT_TRUE(term_->contains("Doserror 2")) << term_->dump();
    EXPECT_TRUE(term_->contains("pgp could not be found")) << term_->dump();
    BackFromPgp(2);
    // The plain run starts a program that is there.
    fs::copy_file(harness::PgpDoublePath(), dir_.file("pgpdir/pgp"));
    RunPgpOnce();
    EXPECT_FALSE(term_->contains("Doserror")) << term_->dump();
    BackFromPgp(1);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"-kg"});
    // Disk chosen in this run: the next run goes through the spawner, whose
    // failure leaves the system's error at 0.
    fs::remove(dir_.file("pgpdir/pgp"));
    ChooseSwapping('d');
    RunPgpOnce();
    EXPECT_TRUE(term_->contains("Doserror 0")) << term_->dump();
    BackFromPgp(2);
    Quit();
}

// Save options that cannot write says so, with the path and the system's
// message; the shell goes on, and the file stays as it was.
TEST_F(ConfigEffects, ReadOnlyFileGivesAMessageBoxAndTheShellGoesOn) {
    dir_.write("TAMBRILO.CFG", "# read-only\r\n");
    fs::permissions(dir_.file("TAMBRILO.CFG"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (::geteuid() == 0) {
        // Root may write a read-only file: run the shell as an ordinary user.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
            if (entry.path().filename() != "TAMBRILO.CFG") {
                ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
            }
        }
        ASSERT_EQ(::chown(dir_.path().c_str(), 65534, 65534), 0);
        StartProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          dir_.program("tambrilo").string()});
    } else {
        Start();
    }
    term_->alt('o');
    ASSERT_TRUE(term_->waitForText("Save options"));
    term_->type("s");
    ASSERT_TRUE(term_->waitForText("could not be saved")) << term_->dump();
    EXPECT_TRUE(term_->contains("Permission denied")) << term_->dump();
    EXPECT_TRUE(term_->contains(dir_.file("TAMBRILO.CFG").string())) << term_->dump();
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForTextGone("could not be saved"));
    EXPECT_TRUE(term_->running());
    Quit();
    EXPECT_EQ(dir_.read("TAMBRILO.CFG"), "# read-only\r\n");
}

}  // namespace
