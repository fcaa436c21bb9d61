/*
 * Drives the decryption dialog with scripted keys and checks both what the user sees and what is
 * run. Keys are queued on the backend first, then DecryptOptions opens the dialog and consumes
 * them. The outcome is read from the shared DecryptData record, the echoed command lines and the
 * recorded program starts. That record outlives a call, so the fixture fills it again before each
 * test.
 */
#include "files/decrypt_dialog.h"

#include <gtest/gtest.h>

#include "files/decrypt_data.h"
#include "files/decrypt_dialog.h"
#include "harness/dialog_fixture.h"

namespace tambrilo {
namespace {

using testing_support::DialogTest;
namespace kb = ui::kb;

class DecryptDialogTest : public DialogTest {
  protected:
    // These differ from the answers the dialog opens with, so a test that finds disk output and
    // clear boxes knows that DecryptOptions set them.
    void SetUp() override { DecryptData = TDecryptData{OutputToScreen, 0b11}; }
    std::string file() const { return runner.root() + "/letter.pgp"; }
};

// The dialog as it opens: output to disk, both boxes clear.
TEST_F(DecryptDialogTest, IsDrawnAsItsPicture) {
    std::vector<std::string> picture;
    // The rectangle is 62 columns by 11 rows, the size of the picture below.
    pictureWhenOpen(picture, {8, 6, 70, 17});
    DecryptOptions(app, "/docs/letter.pgp");
    // clang-format off
    const std::vector<std::string> expected = {
        "╔═[■]═════ Decryption options for /docs/letter.pgp ══════════╗",
        "║                                                            ║",
        "║  Output options:                                  Ok   ▄   ║",
        "║  (•) Send output to Disk                       ▀▀▀▀▀▀▀▀▀   ║",
        "║  ( ) Send output to Screen                      Cancel ▄   ║",
        "║                                                ▀▀▀▀▀▀▀▀▀   ║",
        "║  File options:                                             ║",
        "║  [ ] Keep original filename                                ║",
        "║  [ ] Leave signature intact                                ║",
        "║                                                            ║",
        "╚════════════════════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(picture, expected);
}

// Down moves the output buttons at once: they have the focus when it opens.
TEST_F(DecryptDialogTest, FocusStartsOnTheOutputButtons) {
    backend.pushKeys({kb::kDown, kb::kAltO});
    DecryptOptions(app, file());
    EXPECT_EQ(DecryptData.Output, OutputToScreen);
    EXPECT_EQ(echoed(), std::vector<std::string>{"-m  " + file()});
}

TEST_F(DecryptDialogTest, TitleIsCutAtEightyBytes) {
    // The name is 75 bytes and the words before it are 23, so the uncut title would take 98.
    const std::string longName = "/" + std::string(70, 'p') + ".pgp";
    EXPECT_EQ(TDecryptDialog(longName).title(),
              ("Decryption options for " + longName).substr(0, 80));
}

TEST_F(DecryptDialogTest, DefaultsRunWithABlankBeforeTheFile) {
    // The two Tabs go from the output buttons past the file boxes to Ok.
    backend.pushKeys({kb::kTab, kb::kTab, kb::kEnter});
    DecryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{" " + file()});
    ASSERT_EQ(starts.size(), 1u);
    // The blank in front of the echoed line separates no words, so pgp gets the file alone and no
    // empty argument before it.
    EXPECT_EQ(starts[0].args, std::vector<std::string>{file()});
    EXPECT_EQ(starts[0].cwd, runner.keyringDir());
    EXPECT_EQ(DecryptData.Output, OutputToDisk);
    EXPECT_EQ(DecryptData.FileOptions, 0);
}

TEST_F(DecryptDialogTest, OptionsComeInTheirOrderWhateverOrderTheyWereChosenIn) {
    // The boxes are ticked last one first and the output is chosen after them, yet the line reads
    // -m -p -d. Alt-S leaves the focus on the output buttons, from where two Tabs reach Ok.
    backend.pushKeys({kb::kAltL, kb::kAltK, kb::kAltS, kb::kTab, kb::kTab, kb::kEnter});
    DecryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-m -p -d  " + file()});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-m", "-p", "-d", file()}));
    // The second opening must show the defaults, not the answers just given. It ends without a
    // run, so the count of starts stays at one.
    whenOpen([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.getData(), (ui::DataRecord{std::uint16_t{0}, std::uint16_t{0}}));
    });
    DecryptOptions(app, file());
    EXPECT_EQ(starts.size(), 1u);
}

// "~O~utput options:" and "~O~k" share their letter: Alt-O confirms, as in
// every other dialog; the focus already starts on the output buttons.
TEST_F(DecryptDialogTest, AltOPressesOkRatherThanTheOutputLabel) {
    // The Tab first moves the focus to the file boxes. If the output label took Alt-O, nothing
    // would be started.
    backend.pushKeys({kb::kAltS, kb::kTab, kb::kAltO});
    DecryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-m  " + file()});
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(DecryptDialogTest, CancelRunsNothingButKeepsTheAnswers) {
    for (const ui::KeyCode ending : {kb::kAltC, kb::kEsc}) {
        // The record is reset for each round, so the answer seen after Esc is not the one left
        // over from Alt-C.
        DecryptData = TDecryptData{};
        backend.pushKeys({kb::kAltS, ending});
        DecryptOptions(app, file());
        EXPECT_EQ(DecryptData.Output, OutputToScreen);
    }
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace tambrilo
