/*
 * Runs the video configuration dialog with scripted keys and checks how its three items map to
 * Settings.DisplayType. Each test stores a display type, lets Run play the keys, and then compares
 * the setting or the picture on the screen. Ok stores a choice and Esc drops it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings/option_dialog_fixture.h"
#include "settings/settings.h"
#include "settings/video_dialog.h"

namespace {

using namespace tambrilo;
using testing_support::OptionDialogTest;
namespace kb = ui::kb;

class VideoConfigurationTest : public OptionDialogTest {};

// From the radio buttons: Tab to Ok, Enter.
const std::vector<ui::KeyCode> kOk = {kb::kTab, kb::kEnter};

TEST_F(VideoConfigurationTest, ItemsMapToDisplayTypesAndChangeOnlyWhenAnotherIsChosen) {
    struct Case {
        std::uint16_t before;
        std::vector<ui::KeyCode> keys;
        std::uint16_t after;
    };
    // The items stand in the order Color, Monochrome, LCD, so Up from LCD gives Monochrome.
    // DisplayManyRows is a flag on top of the scheme: choosing the item already marked keeps it,
    // while choosing another stores the plain type, so many rows with color and Alt-M gives
    // DisplayMono alone.
    const Case cases[] = {
        {DisplayMono, {kb::kAltR}, DisplayColor},
        {DisplayColor, {kb::kAltM}, DisplayMono},
        {DisplayColor, {kb::kAltL}, DisplayLcd},
        {DisplayLcd, {kb::kUp}, DisplayMono},
        {DisplayMono, {}, DisplayMono},
        // A many-row screen marks its own scheme; only another item changes it.
        {DisplayManyRows | DisplayColor, {}, DisplayManyRows | DisplayColor},
        {DisplayManyRows | DisplayMono, {kb::kAltM}, DisplayManyRows | DisplayMono},
        {DisplayManyRows | DisplayColor, {kb::kAltM}, DisplayMono},
        {DisplayManyRows | DisplayMono, {kb::kAltR}, DisplayColor},
    };
    for (const Case& c : cases) {
        Settings.DisplayType = c.before;
        std::vector<ui::KeyCode> keys = c.keys;
        // Ok is pressed even when no item was chosen, which shows that confirming alone does not
        // change the type.
        keys.insert(keys.end(), kOk.begin(), kOk.end());
        Run(VideoConfiguration, keyScript(keys));
        EXPECT_EQ(Settings.DisplayType, c.after) << "from " << c.before;
    }
    EXPECT_EQ(app.screenMode(), 3);  // the running screen keeps its mode
}

TEST_F(VideoConfigurationTest, MarksTheItemOfTheDisplayTypeInItsPicture) {
    Settings.DisplayType = DisplayMono;
    // No keys are sent, so the dialog is still open when its picture is read.
    Run(VideoConfiguration, keyScript({}));
    // clang-format off
    const std::vector<std::string> picture = {
        "╔═[■]═ Video configuration ══════╗",
        "║                                ║",
        "║  Display type:          Ok   ▄ ║",
        "║  ( ) Color           ▀▀▀▀▀▀▀▀▀ ║",
        "║  (•) Monochrome       Cancel ▄ ║",
        "║  ( ) LCD             ▀▀▀▀▀▀▀▀▀ ║",
        "║                                ║",
        "╚════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(openText({23, 5, 57, 13}), picture);
}

TEST_F(VideoConfigurationTest, CancelLeavesTheDisplayTypeAlone) {
    Settings.DisplayType = DisplayMono;
    // Alt-R marks Color before Esc, so there is a changed choice to throw away.
    Run(VideoConfiguration, keyScript({kb::kAltR, kb::kEsc}));
    EXPECT_EQ(Settings.DisplayType, DisplayMono);
}

TEST_F(VideoConfigurationTest, EnterOnTheRadioButtonsPressesOk) {
    Settings.DisplayType = DisplayColor;
    // Down moves from Color to Monochrome, and Enter closes the dialog from the radio buttons.
    Run(VideoConfiguration, keyScript({kb::kDown, kb::kEnter}));
    EXPECT_FALSE(leftOpen());
    EXPECT_EQ(Settings.DisplayType, DisplayMono);
}

}  // namespace
