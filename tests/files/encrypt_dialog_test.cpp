#include "files/encrypt_dialog.h"

#include <gtest/gtest.h>

#include "files/encrypt_data.h"
#include "files/encrypt_dialog.h"
#include "harness/dialog_fixture.h"

namespace tambrilo {
namespace {

using testing_support::describeControls;
using testing_support::DialogTest;
namespace kb = ui::kb;

class EncryptDialogTest : public DialogTest {
  protected:
    void SetUp() override { EncryptData = TEncryptData{"old", KindSignOnly, 0b1111}; }
    std::string file() const { return runner.root() + "/letter.txt"; }
};

TEST_F(EncryptDialogTest, LayoutFollowsTheTable) {
    TEncryptDialog dialog("/docs/letter.txt");
    EXPECT_EQ(dialog.bounds(), (ui::Rect{5, 3, 75, 21}));
    EXPECT_EQ(dialog.title(), "Encryption options for /docs/letter.txt");
    const std::vector<std::string> expected = {
        "InputLine 2,3,39,4 255",
        "Label 2,2,24,3 Recipient(s) ~N~ame(s):",
        std::string(
            "RadioButtons 2,6,42,9 | Only ~S~ign it with your secret key | ~P~ublic key | ") +
            "Conventional One-way ~E~ncryption",
        "Label 2,5,22,6 ~K~ind of key to use:",
        std::string("CheckBoxes 2,11,32,16 | ~R~adix-64 format | ~A~SCII source | ") +
            "~W~ipe original file | For recipients e~y~es only | Encrypt signed file",
        "Label 2,10,25,11 ~F~ile options:",
        "StaticText 33,11,68,12 Needed when using PGP for E-mail",
        "StaticText 33,12,68,13 Useful for inter-system portability",
        "StaticText 33,13,68,14 Caution! File will be unrecoverable",
        "StaticText 33,14,68,15 Decrypted output cannot be stored",
        "StaticText 33,15,68,16 Only useful when signing a file",
        "Button 54,2,64,4 ~O~k 10",
        "Button 54,4,64,6 ~C~ancel 11",
    };
    EXPECT_EQ(describeControls(dialog), expected);
    EXPECT_EQ(dialog.current(), dialog.children()[1]) << "focus on the recipients line";
}

// Each label is drawn whole, one blank before it, on the screen.
TEST_F(EncryptDialogTest, EveryLabelShowsWhole) {
    std::vector<std::string> missing;
    whenOpen([&](ui::Dialog& dialog) {
        app.redraw();
        for (const ui::View* child : dialog.children()) {
            const auto* label = dynamic_cast<const ui::Label*>(child);
            if (label == nullptr) {
                continue;
            }
            std::string text = label->text();
            std::erase(text, '~');
            const ui::Point at = label->origin();
            const ui::Rect row{at.x, at.y, dialog.origin().x + dialog.width(), at.y + 1};
            if (ui::renderText(backend.screen, row).at(0).rfind(" " + text, 0) != 0) {
                missing.push_back(text);
            }
        }
    });
    openEncryptOptions(app, file());
    EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(EncryptDialogTest, TitleIsCutAtEightyBytesNeverInsideACharacter) {
    const std::string longName = "/" + std::string(55, 'd') + "/ü.txt";  // ü at bytes 57..58
    TEncryptDialog dialog(longName);
    EXPECT_EQ(dialog.title(), ("Encryption options for " + longName).substr(0, 80));
    const std::string split = "/" + std::string(55, 'd') + "ü.txt";  // ü at bytes 79..80
    EXPECT_EQ(TEncryptDialog(split).title(), ("Encryption options for " + split).substr(0, 79));
}

TEST_F(EncryptDialogTest, OkRunsPgpWithTheAnswersInTheKeyringDirectory) {
    backend.pushText("alice bob");
    backend.pushKeys({kb::kAltR, kb::kAltW, kb::kAltO});
    openEncryptOptions(app, file());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, runner.pgpDir() + "/pgp");
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-eaw", file(), "alice", "bob"}));
    EXPECT_EQ(starts[0].cwd, runner.keyringDir());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-eaw " + file() + " alice bob"});
    EXPECT_EQ(EncryptData.Recipients, "alice bob");
    EXPECT_EQ(EncryptData.KeyKind, KindPublicKey);
    EXPECT_EQ(EncryptData.FileOptions, 0b101);
}

TEST_F(EncryptDialogTest, DefaultsAreShownAgainAfterAnOk) {
    backend.pushText("alice");
    backend.pushKeys({kb::kAltS, kb::kAltA, kb::kAltO});
    openEncryptOptions(app, file());
    ASSERT_EQ(echoed(), std::vector<std::string>{"-st " + file() + " alice"});
    whenOpen([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.getData(),
                  (ui::DataRecord{std::string(), std::uint16_t{KindPublicKey}, std::uint16_t{0}}));
    });
    openEncryptOptions(app, file());
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(EncryptDialogTest, CancelEscAndCloseRunNothingButKeepTheAnswers) {
    const std::vector<std::function<void()>> endings = {
        [&] { backend.pushKey(kb::kAltC); }, [&] { backend.pushKey(kb::kEsc); },
        [&] {
            backend.pushClick({5 + ui::Frame::kIconLeft + 1, 1 + 3});
        },  // the close icon
    };
    for (const auto& end : endings) {
        EncryptData = TEncryptData{};
        backend.pushText("carol");
        backend.pushKey(kb::kAltE);
        end();
        openEncryptOptions(app, file());
        EXPECT_EQ(EncryptData.Recipients, "carol");
        EXPECT_EQ(EncryptData.KeyKind, KindConventional);
    }
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(runner.steps.empty());
}

TEST_F(EncryptDialogTest, EmptyRecipientsStillRunPgp) {
    backend.pushKey(kb::kAltO);
    openEncryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-e " + file() + " "});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-e", file()}));
}

TEST_F(EncryptDialogTest, AFileNameWithBlanksReachesPgpAsOneWord) {
    const std::string spaced = runner.root() + "/my letter \"1\".txt";
    backend.pushText("alice");
    backend.pushKey(kb::kAltO);
    openEncryptOptions(app, spaced);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-e", spaced, "alice"}));
}

}  // namespace
}  // namespace tambrilo
