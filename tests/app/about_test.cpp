// The About box: its picture, the timed greeting at start and the modal box
// of the About command.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/menu_commands.h"
#include "app_fixture.h"
#include "settings/settings.h"
#include "ui/keys.h"
#include "util/utf8.h"

namespace {

using apptest::AppTest;
using apptest::RecordingApp;
using namespace tambrilo;
namespace kb = ui::kb;

// The box's place on the desktop.
constexpr ui::Rect kBox{2, 5, 78, 22};

class About : public AppTest {
  protected:
    // Keeps the box's rows in `picture` once the scripted keys are used up,
    // then has `then` script what follows (Esc when none).
    static void pictureWhenOpen(ui::MemoryBackend& backend, RecordingApp& recording,
                                std::vector<std::string>& picture,
                                std::function<void(ui::MemoryBackend&)> then = {}) {
        backend.onExhausted = [&recording, &picture, then](ui::MemoryBackend& b) {
            if (apptest::topDialog(recording.app) == nullptr || !picture.empty()) {
                return;
            }
            recording.app.redraw();
            const ui::Point desktop = recording.app.desktop()->origin();
            picture = ui::renderText(b.screen, kBox.moved(desktop.x, desktop.y));
            if (then) {
                then(b);
            } else {
                b.pushKey(kb::kEsc);
            }
        };
    }
    // The box's rows as the About command opens it, closed with Esc.
    static std::vector<std::string> aboutPicture() {
        ui::MemoryBackend backend;
        RecordingApp recording(backend, {"ShowAbout"});
        std::vector<std::string> picture;
        pictureWhenOpen(backend, recording, picture);
        backend.pushCommand(cmAbout);
        recording.app.run();
        return picture;
    }
    // The text of row `row` of the picture from column `left` to the frame,
    // without the blanks around it.
    static std::string textOf(const std::vector<std::string>& picture, std::size_t row,
                              std::size_t left) {
        const std::string& line = picture.at(row);
        std::string text = line.substr(util::utf8::offsetOf(line, left));
        text = text.substr(0, text.rfind("║"));
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos
                   ? ""
                   : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
};

// The texts stand centred as in a box of 40 columns; the places in use follow.
TEST_F(About, ModalBoxIsDrawnAsItsPictureAndClosesWithOk) {
    ::setenv("HOME", "/home/alice", 1);
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"ShowAbout"});
    std::vector<std::string> picture;
    pictureWhenOpen(backend, recording, picture, [](ui::MemoryBackend& b) {
        // A click on Ok, where it is drawn: the desktop starts on row 1.
        b.pushClick({2 + 36, 1 + 5 + 14});
        b.pushKey(kb::kIns);  // reaches the shell once the box is gone
    });
    backend.pushCommand(cmAbout);
    recording.app.run();
    // clang-format off
    const std::vector<std::string> expected = {
        "╔═[■]═════════════════════════ About Tambrilo ═════════════════════════════╗",
        "║                                                                          ║",
        "║                        Tambrilo Version 1.00α                            ║",
        "║                           (c) Tambrilo team                              ║",
        "║                                                                          ║",
        "║                   An user-friendly shell for PGP v2.xx                   ║",
        "║                      Written by the Tambrilo team                        ║",
        "║                                                                          ║",
        "║                    Bug reports: see the README's                         ║",
        "║                    section \"Reporting bugs\"                              ║",
        "║                                                                          ║",
        "║ Configuration file: /home/alice/.config/tambrilo/TAMBRILO.CFG            ║",
        "║ Keys:               PGP 2 keyrings in ~/.pgp                             ║",
        "║                                                                          ║",
        "║                                    Ok  ▄                                 ║",
        "║                                  ▀▀▀▀▀▀▀                                 ║",
        "╚══════════════════════════════════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(picture, expected);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"ShowAbout", "selectKeyFile"}));
}

// A place too long for its line keeps its end, where the names that differ
// stand; control characters are shown as visible stand-ins.
TEST_F(About, LongPlacesKeepTheirEndAndShowControlsVisibly) {
    const std::string home = dir / (std::string(60, 'h') + "\n");
    ::setenv("HOME", home.c_str(), 1);
    Settings.DirectoryData.KeyringDir = "/keys\x1b[2J";
    const std::vector<std::string> picture = aboutPicture();
    ASSERT_EQ(picture.size(), 17u);
    const std::string tail = std::string(20, 'h') + "␊/.config/tambrilo/TAMBRILO.CFG";
    EXPECT_EQ(textOf(picture, 11, 22), "…" + tail);
    EXPECT_EQ(textOf(picture, 12, 22), "PGP 2 keyrings in /keys␛[2J");
}

// The box says in words which key store is in use: the GnuPG home that a
// first start chose, one named in the settings, a directory holding both
// kinds (a PGP 2 key directory, with a note), the words kept whole before a
// place too long for the line.
TEST_F(About, SaysWhichKeyStoreIsInUse) {
    const std::string kbx(200, 'k');
    std::filesystem::create_directories(dir / ".gnupg");
    std::ofstream(dir / ".gnupg/pubring.kbx") << kbx;
    const std::string longHome = dir / std::string(60, 'g');
    std::filesystem::create_directories(longHome);
    std::ofstream(longHome + "/pubring.kbx") << kbx;
    std::filesystem::create_directories(dir / "both");
    std::ofstream(dir / "both/pubring.kbx") << kbx;
    std::ofstream(dir / "both/pubring.pgp") << "ring";
    const struct {
        std::string keyringDir;  // the setting; empty: the first start's choice
        std::string keys;
        std::string note;
    } cases[] = {
        {"", "your GnuPG keys in ~/.gnupg", ""},
        {dir / "both", "PGP 2 keyrings in ~/both", "(GnuPG's pubring.kbx there is left aside)"},
        {longHome, "your GnuPG keys in …" + std::string(32, 'g'), ""},
    };
    for (const auto& c : cases) {
        Settings.DirectoryData.KeyringDir = c.keyringDir;
        const std::vector<std::string> picture = aboutPicture();
        ASSERT_EQ(picture.size(), 17u);
        EXPECT_EQ(textOf(picture, 12, 1), "Keys:               " + c.keys) << c.keyringDir;
        EXPECT_EQ(textOf(picture, 13, 22), c.note) << c.keyringDir;
    }
}

// The contact lines send bug reports to a section of the README by its name:
// that section is there.
TEST_F(About, ContactLinesNameASectionOfTheReadme) {
    const std::vector<std::string> picture = aboutPicture();
    ASSERT_EQ(picture.size(), 17u);
    const std::string contact = textOf(picture, 8, 1) + " " + textOf(picture, 9, 1);
    const std::size_t open = contact.find('"');
    const std::size_t close = contact.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << contact;
    const std::string section = contact.substr(open + 1, close - open - 1);
    std::ifstream in(std::string(TAMBRILO_SOURCE_DIR) + "/README.md");
    std::ostringstream readme;
    readme << in.rdbuf();
    EXPECT_NE(readme.str().find("\n## " + section + "\n"), std::string::npos) << section;
}

TEST_F(About, ModalBoxClosesWithEnterOnOkAndWithEsc) {
    for (const ui::KeyCode close : {kb::kEnter, kb::kEsc, kb::kAltO}) {
        ui::MemoryBackend backend;
        RecordingApp recording(backend, {"ShowAbout"});
        tambrilo::TShellApp& app = recording.app;
        backend.pushKeys({kb::kAltA, close, kb::kIns});
        app.run();
        EXPECT_EQ(recording.calls, (std::vector<std::string>{"ShowAbout", "selectKeyFile"}))
            << "key " << close;
    }
}

TEST_F(About, SplashIsDrawnForTwoAndAHalfSecondsAndReadsNoKey) {
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"ShowAbout"});
    tambrilo::TShellApp& app = recording.app;
    backend.pushKey(kb::kIns);  // typed during the greeting
    bool drawn = false;
    bool keyWaiting = false;
    std::string keysLine;
    setSplashSleeper([&](std::chrono::milliseconds ms) {
        sleeps.push_back(ms);
        drawn = ui::renderText(backend.screen).at(6).find("About Tambrilo") != std::string::npos;
        keysLine = ui::renderText(backend.screen).at(18);
        keyWaiting = !backend.scriptEmpty();
    });
    StartingUp = true;
    ShowAbout(app);
    StartingUp = false;
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2500)});
    EXPECT_TRUE(drawn);
    EXPECT_NE(keysLine.find("Keys:               PGP 2 keyrings in ~/.pgp"), std::string::npos)
        << keysLine;
    EXPECT_TRUE(keyWaiting);
    EXPECT_EQ(apptest::topDialog(app), nullptr);
    EXPECT_FALSE(backend.scriptEmpty());
    app.run();
    EXPECT_EQ(recording.calls, std::vector<std::string>{"selectKeyFile"});
    EXPECT_EQ(ui::renderText(backend.screen).at(6).find("About Tambrilo"), std::string::npos);
}

}  // namespace
