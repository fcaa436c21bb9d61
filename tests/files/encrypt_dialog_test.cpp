/*
 * Drives the encryption dialog with scripted text, keys and clicks, and checks its picture, its
 * labels and title, and the pgp run it leads to. Input is queued before EncryptOptions opens the
 * dialog, and typed text lands in the recipients line because that has the focus first. The
 * answers are read back from the shared EncryptData record, and the run from the echoed line and
 * the recorded starts. Ok runs pgp, while the other ways out store the answers and run nothing.
 */
#include "files/encrypt_dialog.h"

#include <gtest/gtest.h>

#include "files/encrypt_data.h"
#include "files/encrypt_dialog.h"
#include "harness/dialog_fixture.h"

namespace tambrilo {
namespace {

using testing_support::DialogTest;
namespace kb = ui::kb;

class EncryptDialogTest : public DialogTest {
  protected:
    // The seed differs from the opening state in all three fields, so answers left from an earlier
    // use would show up as "old", as sign only or as ticked boxes.
    void SetUp() override { EncryptData = TEncryptData{"old", KindSignOnly, 0b1111}; }
    std::string file() const { return runner.root() + "/letter.txt"; }
};

// The dialog as it opens, with what was typed going into the recipients line.
TEST_F(EncryptDialogTest, IsDrawnAsItsPicture) {
    std::vector<std::string> picture;
    backend.pushText("alice bob");
    // The rectangle is 70 columns by 18 rows, the size of the picture below.
    pictureWhenOpen(picture, {5, 3, 75, 21});
    EncryptOptions(app, "/docs/letter.txt");
    // clang-format off
    const std::vector<std::string> expected = {
        "╔═[■]═════════ Encryption options for /docs/letter.txt ══════════════╗",
        "║                                                                    ║",
        "║  Recipient(s) Name(s):                                  Ok   ▄     ║",
        "║  alice bob                                           ▀▀▀▀▀▀▀▀▀     ║",
        "║                                                       Cancel ▄     ║",
        "║  Kind of key to use:                                 ▀▀▀▀▀▀▀▀▀     ║",
        "║  ( ) Only Sign it with your secret key                             ║",
        "║  (•) Public key                                                    ║",
        "║  ( ) Conventional One-way Encryption                               ║",
        "║                                                                    ║",
        "║  File options:                                                     ║",
        "║  [ ] Radix-64 format           Needed when using PGP for E-mail    ║",
        "║  [ ] ASCII source              Useful for inter-system portability ║",
        "║  [ ] Wipe original file        Caution! File will be unrecoverable ║",
        "║  [ ] For recipients eyes only  Decrypted output cannot be stored   ║",
        "║  [ ] Encrypt signed file       Only useful when signing a file     ║",
        "║                                                                    ║",
        "╚════════════════════════════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(picture, expected);
}

TEST_F(EncryptDialogTest, RecipientsLineHoldsAtMost255Characters) {
    // Five characters more than the line takes. The surplus is dropped and Ok still works
    // afterwards.
    backend.pushText(std::string(260, 'r'));
    backend.pushKey(kb::kAltO);
    EncryptOptions(app, file());
    EXPECT_EQ(EncryptData.Recipients, std::string(255, 'r'));
}

// Each label is drawn whole, one blank before it, on the screen.
TEST_F(EncryptDialogTest, EveryLabelShowsWhole) {
    // The texts are collected rather than checked one by one, so a failure names all the labels
    // that are cut off.
    std::vector<std::string> missing;
    whenOpen([&](ui::Dialog& dialog) {
        // The screen has to be drawn before its text can be compared with the labels.
        app.redraw();
        for (const ui::View* child : dialog.children()) {
            const auto* label = dynamic_cast<const ui::Label*>(child);
            if (label == nullptr) {
                continue;
            }
            std::string text = label->text();
            // The tildes mark the shortcut letter and are not drawn, so they would spoil the
            // comparison.
            std::erase(text, '~');
            const ui::Point at = label->origin();
            // One row, from the start of the label to the right edge of the dialog. A label
            // covered or cut by a neighbour no longer matches from its first column.
            const ui::Rect row{at.x, at.y, dialog.origin().x + dialog.width(), at.y + 1};
            if (ui::renderText(backend.screen, row).at(0).rfind(" " + text, 0) != 0) {
                missing.push_back(text);
            }
        }
    });
    EncryptOptions(app, file());
    EXPECT_EQ(missing, std::vector<std::string>{});
}

TEST_F(EncryptDialogTest, TitleIsCutAtEightyBytesNeverInsideACharacter) {
    const std::string longName = "/" + std::string(55, 'd') + "/ü.txt";  // ü at bytes 57..58
    // The words before the name take 23 bytes, so the two bytes of ü start at 80 in the title. The
    // cut falls just in front of it and all 80 bytes are used.
    TEncryptDialog dialog(longName);
    EXPECT_EQ(dialog.title(), ("Encryption options for " + longName).substr(0, 80));
    const std::string split = "/" + std::string(55, 'd') + "ü.txt";  // ü at bytes 79..80
    // Without the slash ü moves one byte forward and straddles the limit, so the title stops at 79
    // bytes rather than keep half a character.
    EXPECT_EQ(TEncryptDialog(split).title(), ("Encryption options for " + split).substr(0, 79));
}

TEST_F(EncryptDialogTest, OkRunsPgpWithTheAnswersInTheKeyringDirectory) {
    backend.pushText("alice bob");
    // Alt-R ticks the first box and Alt-W the third, which gives 0b101 and the letters a and w. No
    // kind is chosen, so the e comes from the public key default and not from the sign only that
    // SetUp stored.
    backend.pushKeys({kb::kAltR, kb::kAltW, kb::kAltO});
    EncryptOptions(app, file());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].program, runner.pgpDir() + "/pgp");
    // The recipients are one text in the record but reach pgp as two words.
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
    EncryptOptions(app, file());
    ASSERT_EQ(echoed(), std::vector<std::string>{"-st " + file() + " alice"});
    // The second opening must not show alice, sign only or the ticked box again.
    whenOpen([](ui::Dialog& dialog) {
        EXPECT_EQ(dialog.getData(),
                  (ui::DataRecord{std::string(), std::uint16_t{KindPublicKey}, std::uint16_t{0}}));
    });
    EncryptOptions(app, file());
    EXPECT_EQ(starts.size(), 1u);
}

TEST_F(EncryptDialogTest, CancelEscAndCloseRunNothingButKeepTheAnswers) {
    // The endings are functions so that their input can be queued behind the text and the Alt-E of
    // the same round.
    const std::vector<std::function<void()>> endings = {
        [&] { backend.pushKey(kb::kAltC); }, [&] { backend.pushKey(kb::kEsc); },
        [&] {
            backend.pushClick({5 + ui::Frame::kIconLeft + 1, 1 + 3});
        },  // the close icon
    };
    for (const auto& end : endings) {
        // A fresh record for each round keeps the answers of the round before from passing for
        // this one's.
        EncryptData = TEncryptData{};
        backend.pushText("carol");
        backend.pushKey(kb::kAltE);
        end();
        EncryptOptions(app, file());
        EXPECT_EQ(EncryptData.Recipients, "carol");
        EXPECT_EQ(EncryptData.KeyKind, KindConventional);
    }
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(runner.steps.empty());
}

TEST_F(EncryptDialogTest, EmptyRecipientsStillRunPgp) {
    backend.pushKey(kb::kAltO);
    EncryptOptions(app, file());
    EXPECT_EQ(echoed(), std::vector<std::string>{"-e " + file() + " "});
    ASSERT_EQ(starts.size(), 1u);
    // The trailing blank of the echoed line yields no empty argument.
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-e", file()}));
}

TEST_F(EncryptDialogTest, AFileNameWithBlanksReachesPgpAsOneWord) {
    // The name holds blanks and quotes at once. It is quoted and escaped in the argument string,
    // and splitting that string into words must give back exactly this name.
    const std::string spaced = runner.root() + "/my letter \"1\".txt";
    backend.pushText("alice");
    backend.pushKey(kb::kAltO);
    EncryptOptions(app, spaced);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].args, (std::vector<std::string>{"-e", spaced, "alice"}));
}

}  // namespace
}  // namespace tambrilo
