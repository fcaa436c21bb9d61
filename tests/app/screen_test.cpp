// What the application shows: the menu bar, its pull-down menus and the
// status line, cell by cell.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "settings/settings.h"
#include "ui/keys.h"
#include "util/utf8.h"

namespace {

using apptest::AppTest;
namespace kb = ui::kb;

class Screen : public AppTest {
  protected:
    // The screen while the application waits after the keys.
    ui::ScreenBuffer shownAfter(std::initializer_list<ui::KeyCode> keys) {
        ui::MemoryBackend backend;
        tambrilo::TShellApp app(backend, 3);
        ui::ScreenBuffer shown;
        bool taken = false;
        int closes = 0;
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            if (!taken) {
                shown = b.screen;
            }
            taken = true;
            if (++closes < 5) {
                b.pushKey(kb::kEsc);  // closes a menu or dialog left open
            }
        };
        backend.pushKeys(keys);
        app.run();
        return shown;
    }
    static std::string row(const ui::ScreenBuffer& screen, int y) {
        std::string line = ui::renderText(screen, {0, y, screen.width(), y + 1}).at(0);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    // The items, then the key directory in use, in words, at the right end.
    static std::string statusRow(const std::string& note) {
        const std::string items = " Alt-X Exit  F10 Menu";
        const std::size_t noteWidth = util::utf8::length(note);
        return items + std::string(79 - items.size() - noteWidth, ' ') + note;
    }
    static std::vector<std::string> area(const ui::ScreenBuffer& screen, int x, int y, int width,
                                         int height) {
        return ui::renderText(screen, {x, y, x + width, y + height});
    }
};

TEST_F(Screen, MenuBarAndStatusLine) {
    const auto shown = shownAfter({});
    ASSERT_EQ(shown.height(), 25);
    // The first title is "≡" followed by its own blank.
    EXPECT_EQ(row(shown, 0), "  ≡   File  Key  Options");
    // HOME is the test's directory, which holds neither ~/.pgp nor ~/.gnupg.
    EXPECT_EQ(row(shown, 24), statusRow("PGP 2 keyrings in ~/.pgp"));
}

TEST_F(Screen, StatusLineStaysWhileADialogIsOpen) {
    const auto shown = shownAfter({kb::kAltA});
    EXPECT_EQ(row(shown, 24), statusRow("PGP 2 keyrings in ~/.pgp"));
    EXPECT_NE(row(shown, 6).find("About Tambrilo"), std::string::npos);
}

TEST_F(Screen, TheStatusLineFollowsTheKeyringDirectorySetUp) {
    // A GnuPG home of the user's, beside the directory of the test.
    std::filesystem::create_directory(dir / "gnupg");
    std::ofstream(dir / "gnupg/pubring.kbx") << std::string(200, 'k');
    const struct {
        std::string typed;
        std::string note;
    } cases[] = {
        {"/new/keys", "PGP 2 keyrings in /new/keys"},
        {dir / "gnupg", "your GnuPG keys in ~/gnupg"},
    };
    for (const auto& c : cases) {
        // Options > Directories, to the keyring line, a new directory, Enter for Ok.
        ui::MemoryBackend backend;
        tambrilo::TShellApp app(backend, 3);
        backend.pushKeys({kb::kAltO, ui::charCode('d'), kb::kTab});
        backend.pushText(c.typed);
        backend.pushKey(kb::kEnter);
        ui::ScreenBuffer after;
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            if (after.width() == 0) {
                after = b.screen;
            }
        };
        app.run();
        EXPECT_EQ(tambrilo::GetKeyringDir(), c.typed);
        EXPECT_EQ(row(after, 24), statusRow(c.note)) << c.typed;
    }
}

TEST_F(Screen, FileMenu) {
    // clang-format off
    const std::vector<std::string> expected = {
        "┌────────────────────┐",
        "│ Select...          │",
        "│ Change dir...      │",
        "│ Message editor     │",
        "├────────────────────┤",
        "│ Dosshell  Ctrl-F10 │",
        "│ Exit         Alt-X │",
        "└────────────────────┘",
    };
    // clang-format on
    EXPECT_EQ(area(shownAfter({kb::kAltF}), 4, 1, 22, 8), expected);
}

TEST_F(Screen, KeyMenu) {
    // clang-format off
    const std::vector<std::string> expected = {
        "┌────────────────────────┐",
        "│ Add a key          Ins │",
        "│ Remove a key       Del │",
        "│ Switch key on/off  Tab │",
        "│ Extract a key       F2 │",
        "│ FingerPrint            │",
        "│ Edit Trust parameters  │",
        "│ Sign and certify a key │",
        "├────────────────────────┤",
        "│ View keyring           │",
        "│ Edit userId/password   │",
        "│ Generate key pair      │",
        "└────────────────────────┘",
    };
    // clang-format on
    EXPECT_EQ(area(shownAfter({kb::kAltK}), 10, 1, 26, 13), expected);
}

TEST_F(Screen, SystemAndOptionsMenus) {
    EXPECT_EQ(area(shownAfter({kb::kAltF, kb::kLeft}), 0, 1, 12, 3),
              (std::vector<std::string>{"┌──────────┐", "│ About... │", "└──────────┘"}));
    // clang-format off
    const std::vector<std::string> expected = {
        "┌─────────────────────┐",
        "│ Directories         │",
        "│ Swapping            │",
        "│ External programs   │",
        "│ Video configuration │",
        "│ Save options        │",
        "└─────────────────────┘",
    };
    // clang-format on
    EXPECT_EQ(area(shownAfter({kb::kAltO}), 15, 1, 23, 7), expected);
}

}  // namespace
