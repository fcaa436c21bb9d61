#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "settings/directory_dialog.h"
#include "settings/option_dialog_fixture.h"
#include "settings/settings.h"

namespace {

using namespace tambrilo;
using testing_support::OptionDialogTest;
namespace kb = ui::kb;

class DirectorySetupTest : public OptionDialogTest {
  protected:
    // The screen position of a cell of the dialog.
    ui::Point onScreen(int x, int y) const {
        const ui::Point desktop = app.desktop()->origin();
        return {desktop.x + 13 + x, desktop.y + 5 + y};
    }
};

TEST_F(DirectorySetupTest, ShowsTheStoredDirectoriesInItsLayout) {
    Settings.DirectoryData = {"/opt/pgp", "/home/alice/.pgp", "pgp"};
    Run(DirectorySetup, keyScript({}));
    // clang-format off
    const std::vector<std::string> picture = {
        "╔═[■]═════════════ Directory setup ══════════════════╗",
        "║                                                    ║",
        "║  PGP directory:                             Ok   ▄ ║",
        "║  /opt/pgp                                ▀▀▀▀▀▀▀▀▀ ║",
        "║                                           Cancel ▄ ║",
        "║  Keyring directory:                      ▀▀▀▀▀▀▀▀▀ ║",
        "║  /home/alice/.pgp                                  ║",
        "║                                                    ║",
        "║  Name of your PGP executable:                      ║",
        "║  pgp                                               ║",
        "║                                                    ║",
        "╚════════════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(openText({13, 5, 67, 17}), picture);
}

// However the dialog is left without Ok, the effective values stored before
// it opened stay, and what was typed is dropped.
TEST_F(DirectorySetupTest, PreparationStaysWhenTheDialogIsLeftWithoutOk) {
    const std::vector<std::pair<const char*, std::function<void(ui::MemoryBackend&)>>> endings = {
        {"Esc", [](ui::MemoryBackend& b) { b.pushKey(kb::kEsc); }},
        {"Cancel button",
         [](ui::MemoryBackend& b) {
             b.pushKeys({kb::kTab, kb::kTab, kb::kTab, kb::kTab, kb::kEnter});
         }},
        {"close icon",
         [this](ui::MemoryBackend& b) {
             b.push(ui::Event::mouseEvent(ui::EventType::MouseDown, onScreen(3, 0)));
         }},
    };
    const std::string pgpHome = pgpHomeDir();
    setVariable("PGPPATH", pgpHome + "/");
    for (const auto& [how, end] : endings) {
        Settings.DirectoryData = {};
        Run(DirectorySetup, [&end = end](ui::MemoryBackend& b) {
            b.pushText("typed");
            end(b);
        });
        EXPECT_FALSE(leftOpen()) << how;
        // Both defaults are PGPPATH as it stands; the accessors strip the slash on use.
        EXPECT_EQ(Settings.DirectoryData.PgpDir, pgpHome + "/") << how;
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, pgpHome + "/") << how;
        EXPECT_EQ(Settings.DirectoryData.PgpExeName, "pgp") << how;
    }
}

TEST_F(DirectorySetupTest, ShowsTheEffectiveValuesItStored) {
    setVariable("PGPPATH", "/usr/local/pgp/");
    setShellDirForTesting(pgpHomeDir() + "/");
    Run(DirectorySetup, keyScript({}));
    const std::vector<std::string> fields = openText({15, 8, 51, 15});
    // PGPPATH holds no pgp: the shell's directory, which does, is PGP's.
    const std::string shown = " " + pgpHomeDir() + "/";
    EXPECT_EQ(fields.at(0), shown + std::string(36 - shown.size(), ' '));
    EXPECT_EQ(fields.at(3), " /usr/local/pgp/                    ");
    EXPECT_EQ(fields.at(6), " pgp                                ");
}

// Ok keeps the fields as typed: a trailing slash stays until the next use of
// the accessor, and an emptied field stays empty (its default then applies).
TEST_F(DirectorySetupTest, OkKeepsWhatWasTypedWithoutValidation) {
    Settings.DirectoryData = {"/old/pgp", "/old/keys", "pgp"};
    Run(DirectorySetup, [](ui::MemoryBackend& b) {
        erase(b);
        b.pushText("/new/pgp/");
        b.pushKey(kb::kTab);
        erase(b);
        b.pushKeys({kb::kTab, kb::kEnd});  // the loaded name stays: "2" goes behind it
        b.pushText("2");
        b.pushKeys({kb::kTab, kb::kEnter});
    });
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/new/pgp/");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "");
    EXPECT_EQ(Settings.DirectoryData.PgpExeName, "pgp2");
    EXPECT_EQ(GetPgpDir(), "/new/pgp");
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "/new/pgp");
}

TEST_F(DirectorySetupTest, SettingOfFullLengthIsReadBackWholeAndTakesNoMore) {
    const std::string full = "/" + std::string(kSettingLength - 1, 'd');
    Settings.DirectoryData = {full, "/keys", "pgp"};
    Run(DirectorySetup, [](ui::MemoryBackend& b) {
        b.pushKey(kb::kEnd);  // keep the loaded text rather than type over it
        b.pushText("x");      // refused: the line is full
        b.pushKeys({kb::kTab, kb::kTab, kb::kTab, kb::kEnter});
    });
    EXPECT_EQ(Settings.DirectoryData.PgpDir, full);
}

TEST_F(DirectorySetupTest, EnterOnAnInputLinePressesOk) {
    Settings.DirectoryData = {"/opt/pgp", "/keys", "pgp"};
    Run(DirectorySetup, [](ui::MemoryBackend& b) {
        b.pushText("2");
        b.pushKey(kb::kEnter);
    });
    EXPECT_FALSE(leftOpen());
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "2");
}

// An environment value longer than a setting is not cut into another path:
// the field is left empty and the accessor goes on finding the whole value.
TEST_F(DirectorySetupTest, EffectiveValueTooLongForASettingLeavesTheFieldEmpty) {
    const std::string longPath = scratch / std::string(kSettingLength + 20, 'p');
    placeProgram(longPath);
    setVariable("PGPPATH", longPath);
    Run(DirectorySetup, keyScript({kb::kEsc}));
    EXPECT_EQ(Settings.DirectoryData.PgpDir, "");
    EXPECT_EQ(Settings.DirectoryData.KeyringDir, "");
    EXPECT_EQ(GetPgpDir(), longPath);
    EXPECT_EQ(GetKeyringDir(), longPath);
}

// A key directory named here that holds both kinds of key store is used as
// a PGP 2 key directory, and a box says so once the dialog is closed; a
// GnuPG home of its own needs no word.
TEST_F(DirectorySetupTest, OkOnADirectoryHoldingBothKeyStoresSaysWhichIsUsed) {
    std::filesystem::create_directories(scratch / "both");
    std::ofstream(scratch / "both/pubring.pgp") << "ring";
    std::ofstream(scratch / "both/pubring.kbx") << std::string(300, 'k');
    std::filesystem::create_directories(scratch / "home");
    std::ofstream(scratch / "home/pubring.kbx") << std::string(300, 'k');
    for (const char* typed : {"home", "both"}) {
        Settings.DirectoryData = {"/opt/pgp", "/keys", "pgp"};
        Run(DirectorySetup, [&](ui::MemoryBackend& b) {
            b.pushKey(kb::kTab);
            b.pushText(scratch / typed);
            b.pushKey(kb::kEnter);
        });
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, scratch / typed);
        std::string shown;
        for (const std::string& line : openText({0, 0, 80, 23})) {
            shown += line + "\n";
        }
        if (std::string(typed) == "home") {
            EXPECT_FALSE(leftOpen()) << shown;
            continue;
        }
        ASSERT_TRUE(leftOpen());
        EXPECT_NE(shown.find("Information"), std::string::npos) << shown;
        EXPECT_NE(shown.find("~/both holds PGP 2"), std::string::npos) << shown;
    }
}

// The box comes when such a directory comes into use, not each time Ok
// closes the dialog on it again, however it is written.
TEST_F(DirectorySetupTest, OkOnTheSameDirectoryHoldingBothKeyStoresSaysNothing) {
    std::filesystem::create_directories(scratch / "both");
    std::ofstream(scratch / "both/pubring.pgp") << "ring";
    std::ofstream(scratch / "both/pubring.kbx") << std::string(300, 'k');
    const std::string both = scratch / "both";
    for (const std::string& retyped : {std::string(), both, both + "/"}) {
        Settings.DirectoryData = {"/opt/pgp", both, "pgp"};
        Run(DirectorySetup, [&](ui::MemoryBackend& b) {
            if (!retyped.empty()) {
                b.pushKey(kb::kTab);
                b.pushText(retyped);
            }
            b.pushKey(kb::kEnter);
        });
        EXPECT_EQ(Settings.DirectoryData.KeyringDir, retyped.empty() ? both : retyped);
        std::string shown;
        for (const std::string& line : openText({0, 0, 80, 23})) {
            shown += line + "\n";
        }
        EXPECT_FALSE(leftOpen()) << "retyped: " << retyped << "\n" << shown;
    }
}

}  // namespace
