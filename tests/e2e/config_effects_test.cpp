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
    void runPgpOnce() {
        term->alt('g');
        ASSERT_TRUE(term->waitForText("Press any key"));
    }
    // A failed run asks for a key after its report and again at its end.
    void backFromPgp(int prompts) {
        for (int i = 0; i < prompts; ++i) {
            term->type(" ");
            term->pump(50);
        }
        ASSERT_TRUE(term->waitForText("Alt-X Exit"));
        ASSERT_TRUE(term->waitForTextGone("Press any key"));
    }
    void chooseSwapping(char hotLetter) {
        openOption('w', "Swapping options");
        term->alt(hotLetter);
        term->press(Key::Tab);
        term->press(Key::Tab);
        close(Key::Enter, "Swapping options");
    }
};

// A cell of the desktop and one of the menu bar, away from any text.
constexpr int kDesktopX = 40, kDesktopY = 12;
constexpr int kMenuX = 70, kMenuY = 0;

TEST_F(ConfigEffects, MonochromeSavedStartsTheNextRunInTheMonochromeScheme) {
    start();
    EXPECT_EQ(term->attribute(kDesktopX, kDesktopY), 0x17) << "colour scheme at first";
    EXPECT_EQ(term->attribute(kMenuX, kMenuY), 0x70);
    EXPECT_FALSE(term->cell(kMenuX, kMenuY).reverse);
    openOption('v', "Video configuration");
    term->alt('m');
    term->press(Key::Tab);
    close(Key::Enter, "Video configuration");
    EXPECT_EQ(term->attribute(kDesktopX, kDesktopY), 0x17) << "the running screen stays";
    saveOptions();
    quit();
    EXPECT_EQ(configLines().at(22), "MONO");

    start();
    // Attributes only: grey on black, the bars in reverse video.
    EXPECT_EQ(term->attribute(kDesktopX, kDesktopY), 0x07) << term->dump();
    EXPECT_FALSE(term->cell(kDesktopX, kDesktopY).reverse);
    EXPECT_EQ(term->attribute(kMenuX, kMenuY), 0x07);
    EXPECT_TRUE(term->cell(kMenuX, kMenuY).reverse);
    quit();
}

TEST_F(ConfigEffects, NoneSavedMakesTheNextPgpRunAPlainOne) {
    start();
    chooseSwapping('w');
    saveOptions();
    quit();
    EXPECT_EQ(configLines().at(4), "NONE");
    EXPECT_EQ(configLines().at(1), path("pgpdir"));  // the stored default: PGPPATH holds pgp
    fs::remove(dir.file("pgpdir/pgp"));

    start();
    // A plain run leaves the system's error: file not found.
    runPgpOnce();
    EXPECT_TRUE(term->contains("Doserror 2")) << term->dump();
    EXPECT_TRUE(term->contains("pgp could not be found")) << term->dump();
    backFromPgp(2);
    // The plain run starts a program that is there.
    fs::copy_file(harness::pgpDoublePath(), dir.file("pgpdir/pgp"));
    runPgpOnce();
    EXPECT_FALSE(term->contains("Doserror")) << term->dump();
    backFromPgp(1);
    const auto runs = pgpRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"-kg"});
    // Disk chosen in this run: the next run goes through the spawner, whose
    // failure leaves the system's error at 0.
    fs::remove(dir.file("pgpdir/pgp"));
    chooseSwapping('d');
    runPgpOnce();
    EXPECT_TRUE(term->contains("Doserror 0")) << term->dump();
    backFromPgp(2);
    quit();
}

// Save options that cannot write says so, with the path and the system's
// message; the shell goes on, and the file stays as it was.
TEST_F(ConfigEffects, ReadOnlyFileGivesAMessageBoxAndTheShellGoesOn) {
    dir.write("TAMBRILO.CFG", "# read-only\r\n");
    fs::permissions(dir.file("TAMBRILO.CFG"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (::geteuid() == 0) {
        // Root may write a read-only file: run the shell as an ordinary user.
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            if (entry.path().filename() != "TAMBRILO.CFG") {
                ASSERT_EQ(::chown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
            }
        }
        ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
        startProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                          dir.program("tambrilo").string()});
    } else {
        start();
    }
    term->alt('o');
    ASSERT_TRUE(term->waitForText("Save options"));
    term->type("s");
    ASSERT_TRUE(term->waitForText("could not be saved")) << term->dump();
    EXPECT_TRUE(term->contains("Permission denied")) << term->dump();
    EXPECT_TRUE(term->contains(dir.file("TAMBRILO.CFG").string())) << term->dump();
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForTextGone("could not be saved"));
    EXPECT_TRUE(term->running());
    quit();
    EXPECT_EQ(dir.read("TAMBRILO.CFG"), "# read-only\r\n");
}

}  // namespace
