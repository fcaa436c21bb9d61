#include "files/decrypt_dialog.h"

#include <gtest/gtest.h>

#include "files/decrypt_data.h"
#include "files/decrypt_dialog.h"
#include "harness/dialog_fixture.h"

namespace tambrilo {
namespace {

using testing_support::describeControls;
using testing_support::DialogTest;
namespace kb = ui::kb;

class DecryptDialogTest : public DialogTest {
  protected:
    void SetUp() override { DecryptData = TDecryptData{OutputToScreen, 0b11}; }
    std::string file() const { return runner.root() + "/letter.pgp"; }
};

TEST_F(DecryptDialogTest, LayoutFollowsTheTable) {
    TDecryptDialog dialog("/docs/letter.pgp");
    EXPECT_EQ(dialog.bounds(), (ui::Rect{8, 6, 70, 17}));
    EXPECT_EQ(dialog.title(), "Decryption options for /docs/letter.pgp");
    const std::vector<std::string> expected = {
        "RadioButtons 2,3,29,5 | Send output to ~D~isk | Send output to ~S~creen",
        "Label 2,2,20,3 ~O~utput options:",
        "CheckBoxes 2,7,30,9 | ~K~eep original filename | ~L~eave signature intact",
        "Label 2,6,20,7 ~F~ile options:",
        "Button 48,2,58,4 ~O~k 10",
        "Button 48,4,58,6 ~C~ancel 11",
    };
    EXPECT_EQ(describeControls(dialog), expected);
    EXPECT_EQ(dialog.current(), dialog.children()[1]) << "focus on the output buttons";
    EXPECT_EQ(dialog.getData(), (ui::DataRecord{std::uint16_t{0}, std::uint16_t{0}}));
}

TEST_F(DecryptDialogTest, TitleIsCutAtEightyBytes) {
    const std::string longName = "/" + std::string(70, 'p') + ".pgp";
    EXPECT_EQ(TDecryptDialog(longName).title(),
              ("Decryption options for " + longName).substr(0, 80));
}

TEST_F(DecryptDialogTest, DefaultsRunWithABlankBeforeTheFile) {
    backend.pushKeys({kb::kTab, kb::kTab, kb::kEnter});
    openDecryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{" " + file()});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, std::vector<std::string>{file()});
    EXPECT_EQ(starts[0].cwd, runner.keyringDir());
    EXPECT_EQ(DecryptData.Output, OutputToDisk);
    EXPECT_EQ(DecryptData.FileOptions, 0);
}

TEST_F(DecryptDialogTest, OptionsComeInTheirOrderWhateverOrderTheyWereChosenIn) {
    backend.pushKeys({kb::kAltL, kb::kAltK, kb::kAltS, kb::kTab, kb::kTab, kb::kEnter});
    openDecryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-m -p -d  " + file()});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-m", "-p", "-d", file()}));
    whenOpen([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.getData(), (ui::DataRecord{std::uint16_t{0}, std::uint16_t{0}}));
    });
    openDecryptOptions(app, file());
    EXPECT_EQ(starts.size(), 1u);
}

// "~O~utput options:" and "~O~k" share their letter: Alt-O confirms, as in
// every other dialog; the focus already starts on the output buttons.
TEST_F(DecryptDialogTest, AltOPressesOkRatherThanTheOutputLabel) {
    backend.pushKeys({kb::kAltS, kb::kTab, kb::kAltO});
    openDecryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-m  " + file()});
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(DecryptDialogTest, CancelRunsNothingButKeepsTheAnswers) {
    for (const ui::KeyCode ending : {kb::kAltC, kb::kEsc}) {
        DecryptData = TDecryptData{};
        backend.pushKeys({kb::kAltS, ending});
        openDecryptOptions(app, file());
        EXPECT_EQ(DecryptData.Output, OutputToScreen);
    }
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace tambrilo
