/*
 * Drives a TestApp with scripted key presses and mouse clicks and checks which commands come out
 * of its menus. A script is queued on a MemoryBackend before run() starts, the menu bar, its boxes
 * and the status line turn the events into commands, and TestApp notes them in order. The table
 * covers choosing from menus and leaving them; the tests after it cover ending the loop and the
 * look of an open box.
 */
#include <gtest/gtest.h>

#include "ui/memory_backend.h"
#include "ui_fixture.h"

namespace {

using uitest::TestApp;
namespace kb = ui::kb;

// Column of a title on the bar: " ≡  " then " File " then " Key ".
constexpr ui::Point kFileTitle{6, 0};
// Column 12 is the K and column 6 the F in the bar row that the last test of this file expects.
constexpr ui::Point kEyTitle{12, 0};

struct MenuCase {
    const char* name;
    std::vector<ui::Event> script;
    std::vector<ui::Command> commands;  // as the application's handler saw them
};

// gtest finds this by argument-dependent lookup and prints the name where it would otherwise dump
// the bytes of the struct.
inline void PrintTo(const MenuCase& c, std::ostream* out) {
    *out << c.name;
}

ui::Event key(ui::KeyCode k) {
    return ui::Event::key(k);
}
ui::Event clickAt(ui::Point p) {
    return ui::Event::mouseEvent(ui::EventType::MouseDown, p);
}

class MenuNavigation : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuNavigation, ChoosesTheExpectedCommand) {
    ui::MemoryBackend backend;
    TestApp app(backend);
    for (const ui::Event& e : GetParam().script) {
        backend.push(e);
    }
    // No script in the table chooses Exit, so run() has to return by itself once the queue is used
    // up.
    app.run();
    EXPECT_EQ(app.commands, GetParam().commands);
    // An open box would be one more child of the application. This must hold even after scripts
    // that choose nothing.
    EXPECT_EQ(app.children().size(), 3u) << "the pull-down box is closed again";
    EXPECT_FALSE(app.menuBar()->active());
}

// A box opens with its first item current: F10, Right, Enter, Enter goes from the ≡ title to File,
// opens it and takes Select. In the click cases {4, 4} is the left border of the box, which
// chooses nothing, {6, 4} is the Dosshell row and {6, 3} the separator. Column 14 of the status
// line falls in the F10 item, since the Exit item fills columns 0 to 11. The names become part of
// the test names, so they must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuNavigation,
    testing::Values(
        MenuCase{"F10RightEnterEnter",
                 {key(kb::kF10), key(kb::kRight), key(kb::kEnter), key(kb::kEnter)},
                 {uitest::cmSelect}},
        MenuCase{
            "F10DownEnter", {key(kb::kF10), key(kb::kDown), key(kb::kEnter)}, {uitest::cmAbout}},
        MenuCase{"AltLetterDownSkipsSeparator",
                 {key(kb::kAltF), key(kb::kDown), key(kb::kEnter)},
                 {uitest::cmDosShell}},
        MenuCase{"UpWraps", {key(kb::kAltK), key(kb::kUp), key(kb::kEnter)}, {uitest::cmSwitchKey}},
        MenuCase{"LeftMovesAcrossMenus",
                 {key(kb::kAltK), key(kb::kLeft), key(kb::kEnter)},
                 {uitest::cmSelect}},
        MenuCase{"RightWrapsToFirst",
                 {key(kb::kAltK), key(kb::kRight), key(kb::kEnter)},
                 {uitest::cmAbout}},
        MenuCase{
            "PlainLetterInBox", {key(kb::kAltK), key(ui::charCode('r'))}, {uitest::cmRemoveKey}},
        MenuCase{"PlainLetterOnBarOpensTitle",
                 {key(kb::kF10), key(ui::charCode('k')), key(kb::kEnter)},
                 {uitest::cmAddKey}},
        MenuCase{"EscClosesThenHotKeysWork",
                 {key(kb::kAltF), key(kb::kEsc), key(kb::kAltA)},
                 {uitest::cmAbout}},
        MenuCase{"EscOnBarChoosesNothing", {key(kb::kF10), key(kb::kEsc), key(kb::kEnter)}, {}},
        MenuCase{"ClickTitleThenItem",
                 {clickAt(kFileTitle), clickAt({4, 4}), clickAt({6, 4})},
                 {uitest::cmDosShell}},
        MenuCase{"ClickSeparatorStays",
                 {clickAt(kFileTitle), clickAt({6, 3}), key(kb::kEnter)},
                 {uitest::cmSelect}},
        MenuCase{"ClickOutsideCloses", {clickAt(kEyTitle), clickAt({60, 12}), key(kb::kEnter)}, {}},
        MenuCase{"StatusLineF10OpensMenu",
                 {key(kb::kF10), key(kb::kRight), key(kb::kRight), key(kb::kDown), key(kb::kEnter)},
                 {uitest::cmAddKey}},
        MenuCase{"StatusLineClick",
                 {clickAt({14, 24}), key(kb::kDown), key(kb::kEnter)},
                 {uitest::cmAbout}},
        MenuCase{"HotKeysFromAnywhere",
                 {key(kb::kTab), key(kb::kDel), key(kb::kIns), key(kb::kCtrlF10)},
                 {uitest::cmSwitchKey, uitest::cmRemoveKey, uitest::cmAddKey, uitest::cmDosShell}}),
    [](const auto& param) { return std::string(param.param.name); });

// In the first script Up wraps from Select to Exit, the last item of File. The others use the hot
// key and a click on the Exit item of the status line.
TEST(MenuBar, ExitItemAndStatusLineEndTheLoop) {
    for (const std::vector<ui::Event>& script :
         {std::vector<ui::Event>{key(kb::kAltF), key(kb::kUp), key(kb::kEnter)},
          std::vector<ui::Event>{key(kb::kAltX)}, std::vector<ui::Event>{clickAt({3, 24})}}) {
        ui::MemoryBackend backend;
        TestApp app(backend);
        for (const ui::Event& e : script) {
            backend.push(e);
        }
        backend.push(key(kb::kTab));  // would be recorded if the loop went on
        app.run();
        // The quit command must not get as far as the recording part of TestApp::handleEvent.
        EXPECT_TRUE(app.commands.empty());
        // The Tab is still queued, so the loop stopped at the quit command and did not just run
        // dry.
        EXPECT_FALSE(backend.scriptEmpty());
    }
}

TEST(MenuBar, OpenBoxIsDrawnBelowItsTitle) {
    ui::MemoryBackend backend;
    TestApp app(backend);
    backend.pushKey(kb::kAltF);
    std::vector<std::string> seen;
    // Runs when the loop wants input and the queue is empty. The first call finds the box open,
    // saves the picture and queues Esc; the second queues nothing, which lets run() return.
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        // Without this check the second call would overwrite the picture with one of the closed
        // menu and queue Esc again.
        if (!seen.empty()) {
            return;
        }
        seen = ui::renderText(b.screen, {0, 0, 30, 7});
        b.pushKey(kb::kEsc);
    };
    app.run();
    // clang-format off
    const std::vector<std::string> expected = {
        "  ≡   File  Key               ",
        "░░░░┌────────────────────┐░░░░",
        "░░░░│ Select...          │░░░░",
        "░░░░├────────────────────┤░░░░",
        "░░░░│ Dosshell  Ctrl-F10 │░░░░",
        "░░░░│ Exit         Alt-X │░░░░",
        "░░░░└────────────────────┘░░░░",
    };
    // clang-format on
    EXPECT_EQ(seen, expected);
}

}  // namespace
