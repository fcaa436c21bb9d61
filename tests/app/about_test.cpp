// The About box: its layout, the timed greeting at start and the modal box
// of the About command.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/commands.h"
#include "app_fixture.h"
#include "ui/button.h"
#include "ui/keys.h"

namespace {

using apptest::AppTest;
using apptest::RecordingApp;
using namespace tambrilo;
namespace kb = ui::kb;

struct Control {
    ui::Rect bounds;
    std::string text;
    friend bool operator==(const Control&, const Control&) = default;
};

std::ostream& operator<<(std::ostream& out, const Control& c) {
    return out << "{" << c.bounds.left << "," << c.bounds.top << "," << c.bounds.right << ","
               << c.bounds.bottom << " " << c.text << "}";
}

// The buttons and static texts of a dialog in insertion order.
std::vector<Control> controlsOf(const ui::Dialog& dialog) {
    std::vector<Control> out;
    for (const ui::View* v : dialog.children()) {
        if (const auto* b = dynamic_cast<const ui::Button*>(v)) {
            out.push_back({b->bounds(), b->title()});
        }
        if (const auto* t = dynamic_cast<const ui::StaticText*>(v)) {
            out.push_back({t->bounds(), t->text()});
        }
    }
    return out;
}

class About : public AppTest {};

TEST_F(About, ModalBoxHasItsControlsAndClosesWithOk) {
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"ShowAbout"});
    tambrilo::TShellApp& app = recording.app;
    std::vector<Control> controls;
    ui::Rect bounds;
    ui::Command okCommand = ui::cmNone;
    std::string title;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        const ui::Dialog* about = apptest::topDialog(app);
        if (about == nullptr || !title.empty()) {
            return;
        }
        title = about->title();
        bounds = about->bounds();
        controls = controlsOf(*about);
        okCommand = dynamic_cast<const ui::Button&>(*about->children().at(1)).command();
        // A click on Ok: the desktop starts on row 1.
        b.pushClick({2 + 36, 1 + 5 + 14});
        b.pushKey(kb::kIns);  // reaches the shell once the box is gone
    };
    backend.pushCommand(cmAbout);
    app.run();
    EXPECT_EQ(title, "About Tambrilo");
    EXPECT_EQ(bounds, (ui::Rect{2, 5, 78, 22}));
    // The texts stand centred as in a box of 40 columns; the places in use follow.
    const std::vector<Control> expected = {
        {{34, 14, 42, 16}, "~O~k"},
        {{25, 2, 53, 3}, "Tambrilo Version 1.00α"},
        {{28, 3, 47, 4}, "(c) Tambrilo team"},
        {{20, 5, 57, 6}, "An user-friendly shell for PGP v2.xx"},
        {{23, 6, 53, 7}, "Written by the Tambrilo team"},
        {{21, 8, 55, 9}, "Bug reports: see the README's"},
        {{21, 9, 55, 10}, "section \"Reporting bugs\""},
        {{2, 11, 22, 12}, "Configuration file:"},
        {{22, 11, 74, 12}, dir / ".config/tambrilo/TAMBRILO.CFG"},
        {{2, 12, 22, 13}, "Keyring directory:"},
        {{22, 12, 74, 13}, dir / ".pgp"},
    };
    EXPECT_EQ(controls, expected);
    EXPECT_EQ(okCommand, cmOK);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"ShowAbout", "selectKeyFile"}));
}

// A place too long for its line keeps its end, where the names that differ
// stand; control characters are shown as visible stand-ins.
TEST_F(About, LongPlacesKeepTheirEndAndShowControlsVisibly) {
    const std::string home = dir / (std::string(60, 'h') + "\n");
    ::setenv("HOME", home.c_str(), 1);
    Settings.DirectoryData.KeyringDir = "/keys\x1b[2J";
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"ShowAbout"});
    tambrilo::TShellApp& app = recording.app;
    std::vector<std::string> places;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        if (const ui::Dialog* about = apptest::topDialog(app); about != nullptr && places.empty()) {
            for (const Control& c : controlsOf(*about)) {
                if (c.bounds.left == 22) {
                    places.push_back(c.text);
                }
            }
            b.pushKey(kb::kEsc);
        }
    };
    backend.pushCommand(cmAbout);
    app.run();
    const std::string tail = std::string(20, 'h') + "␊/.config/tambrilo/TAMBRILO.CFG";
    EXPECT_EQ(places, (std::vector<std::string>{"…" + tail, "/keys␛[2J"}));
}

// The contact lines send bug reports to a section of the README by its name:
// that section is there.
TEST_F(About, ContactLinesNameASectionOfTheReadme) {
    ui::MemoryBackend backend;
    RecordingApp recording(backend, {"ShowAbout"});
    std::string contact;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        if (const ui::Dialog* about = apptest::topDialog(recording.app);
            about != nullptr && contact.empty()) {
            for (const Control& c : controlsOf(*about)) {
                if (c.bounds.top == 8 || c.bounds.top == 9) {
                    contact += c.text + " ";
                }
            }
            b.pushKey(kb::kEsc);
        }
    };
    backend.pushCommand(cmAbout);
    recording.app.run();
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
    setSplashSleeper([&](std::chrono::milliseconds ms) {
        sleeps.push_back(ms);
        drawn = ui::renderText(backend.screen).at(6).find("About Tambrilo") != std::string::npos;
        keyWaiting = !backend.scriptEmpty();
    });
    StartingUp = true;
    ShowAbout(app);
    StartingUp = false;
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2500)});
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(keyWaiting);
    EXPECT_EQ(apptest::topDialog(app), nullptr);
    EXPECT_FALSE(backend.scriptEmpty());
    app.run();
    EXPECT_EQ(recording.calls, std::vector<std::string>{"selectKeyFile"});
    EXPECT_EQ(ui::renderText(backend.screen).at(6).find("About Tambrilo"), std::string::npos);
}

}  // namespace
