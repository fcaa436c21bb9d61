#include <gtest/gtest.h>

#include "ui/memory_backend.h"
#include "ui_fixture.h"

namespace {

using uitest::TestApp;
namespace kb = ui::kb;

// Column of a title on the bar: " ≡  " then " File " then " Key ".
constexpr ui::Point fileTitle{6, 0};
constexpr ui::Point keyTitle{12, 0};

struct MenuCase {
    const char* name;
    std::vector<ui::Event> script;
    std::vector<ui::Command> commands;  // as the application's handler saw them
};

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
    for (const ui::Event& e : GetParam().script)
        backend.push(e);
    app.run();
    EXPECT_EQ(app.commands, GetParam().commands);
    EXPECT_EQ(app.children().size(), 3u) << "the pull-down box is closed again";
    EXPECT_FALSE(app.menuBar()->active());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuNavigation,
    testing::Values(
        MenuCase{"F10RightEnterEnter",
                 {key(kb::F10), key(kb::Right), key(kb::Enter), key(kb::Enter)},
                 {uitest::cmSelect}},
        MenuCase{"F10DownEnter", {key(kb::F10), key(kb::Down), key(kb::Enter)}, {uitest::cmAbout}},
        MenuCase{"AltLetterDownSkipsSeparator",
                 {key(kb::AltF), key(kb::Down), key(kb::Enter)},
                 {uitest::cmDosShell}},
        MenuCase{"UpWraps", {key(kb::AltK), key(kb::Up), key(kb::Enter)}, {uitest::cmSwitchKey}},
        MenuCase{"LeftMovesAcrossMenus",
                 {key(kb::AltK), key(kb::Left), key(kb::Enter)},
                 {uitest::cmSelect}},
        MenuCase{"RightWrapsToFirst",
                 {key(kb::AltK), key(kb::Right), key(kb::Enter)},
                 {uitest::cmAbout}},
        MenuCase{
            "PlainLetterInBox", {key(kb::AltK), key(ui::charCode('r'))}, {uitest::cmRemoveKey}},
        MenuCase{"PlainLetterOnBarOpensTitle",
                 {key(kb::F10), key(ui::charCode('k')), key(kb::Enter)},
                 {uitest::cmAddKey}},
        MenuCase{"EscClosesThenHotKeysWork",
                 {key(kb::AltF), key(kb::Esc), key(kb::AltA)},
                 {uitest::cmAbout}},
        MenuCase{"EscOnBarChoosesNothing", {key(kb::F10), key(kb::Esc), key(kb::Enter)}, {}},
        MenuCase{"ClickTitleThenItem",
                 {clickAt(fileTitle), clickAt({4, 4}), clickAt({6, 4})},
                 {uitest::cmDosShell}},
        MenuCase{"ClickSeparatorStays",
                 {clickAt(fileTitle), clickAt({6, 3}), key(kb::Enter)},
                 {uitest::cmSelect}},
        MenuCase{"ClickOutsideCloses", {clickAt(keyTitle), clickAt({60, 12}), key(kb::Enter)}, {}},
        MenuCase{"StatusLineF10OpensMenu",
                 {key(kb::F10), key(kb::Right), key(kb::Right), key(kb::Down), key(kb::Enter)},
                 {uitest::cmAddKey}},
        MenuCase{"StatusLineClick",
                 {clickAt({14, 24}), key(kb::Down), key(kb::Enter)},
                 {uitest::cmAbout}},
        MenuCase{"HotKeysFromAnywhere",
                 {key(kb::Tab), key(kb::Del), key(kb::Ins), key(kb::CtrlF10)},
                 {uitest::cmSwitchKey, uitest::cmRemoveKey, uitest::cmAddKey, uitest::cmDosShell}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(MenuBar, ExitItemAndStatusLineEndTheLoop) {
    for (const std::vector<ui::Event>& script :
         {std::vector<ui::Event>{key(kb::AltF), key(kb::Up), key(kb::Enter)},
          std::vector<ui::Event>{key(kb::AltX)}, std::vector<ui::Event>{clickAt({3, 24})}}) {
        ui::MemoryBackend backend;
        TestApp app(backend);
        for (const ui::Event& e : script)
            backend.push(e);
        backend.push(key(kb::Tab));  // would be recorded if the loop went on
        app.run();
        EXPECT_TRUE(app.commands.empty());
        EXPECT_FALSE(backend.scriptEmpty());
    }
}

TEST(MenuBar, OpenBoxIsDrawnBelowItsTitle) {
    ui::MemoryBackend backend;
    TestApp app(backend);
    backend.pushKey(kb::AltF);
    std::vector<std::string> seen;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        if (!seen.empty())
            return;
        seen = ui::renderText(b.screen, {0, 0, 30, 7});
        b.pushKey(kb::Esc);
    };
    app.run();
    const std::vector<std::string> expected = {
        "  ≡   File  Key               ", "░░░░┌────────────────────┐░░░░",
        "░░░░│ Select...          │░░░░", "░░░░├────────────────────┤░░░░",
        "░░░░│ Dosshell  Ctrl-F10 │░░░░", "░░░░│ Exit         Alt-X │░░░░",
        "░░░░└────────────────────┘░░░░",
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
