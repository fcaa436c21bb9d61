/*
 * Drives the swapping options dialog with scripted keys and checks what it stores in
 * Settings.SwapData, how it looks, and how the next PGP run behaves. Each test sets the stored
 * values, passes SwappingOptions and a script to Run, and then reads the settings or the screen.
 * Focus starts on the radio buttons, so scripts append kOkFromRadio to go past the directory to
 * Ok. A script without a closing key leaves the dialog open, which the picture test uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/program_runner.h"
#include "run/runner_fakes.h"
#include "settings/option_dialog_fixture.h"
#include "settings/settings.h"
#include "settings/swap_dialog.h"

namespace {

using namespace tambrilo;
using ::testing_support::OptionDialogTest;
namespace kb = ui::kb;

class SwappingOptionsTest : public OptionDialogTest {};

// From the radio buttons: Tab to the directory, Tab to Ok, Enter.
const std::vector<ui::KeyCode> kOkFromRadio = {kb::kTab, kb::kTab, kb::kEnter};

TEST_F(SwappingOptionsTest, ShowsTheStoredChoiceInItsPicture) {
    Settings.SwapData = {SwapDisk, "/var/swap"};
    Run(SwappingOptions, keyScript({}));
    // clang-format off
    const std::vector<std::string> picture = {
        "╔═[■]═════════ Swapping options ═════════════╗",
        "║                                            ║",
        "║  How to swap:                       Ok   ▄ ║",
        "║  (•) Disk                        ▀▀▀▀▀▀▀▀▀ ║",
        "║  ( ) XMS memory                   Cancel ▄ ║",
        "║  ( ) EMS memory                  ▀▀▀▀▀▀▀▀▀ ║",
        "║  ( ) Extended memory                       ║",
        "║  ( ) Swap all possible ways                ║",
        "║  ( ) Don't swap at all                     ║",
        "║                                            ║",
        "║  Swapping directory:                       ║",
        "║  /var/swap                                 ║",
        "║                                            ║",
        "╚════════════════════════════════════════════╝",
    };
    // clang-format on
    EXPECT_EQ(openText({17, 4, 63, 18}), picture);
}

TEST_F(SwappingOptionsTest, RadioButtonIndexIsTheSwapMode) {
    struct Case {
        std::uint16_t before;
        std::vector<ui::KeyCode> keys;
        std::uint16_t after;
    };
    // The Alt keys jump straight to an item wherever the mark stands. Down moves to the next one,
    // from SwapAll to SwapNone, and with no keys the stored mode must survive Ok unchanged.
    const Case cases[] = {
        {SwapAll, {kb::kAltW}, SwapNone}, {SwapNone, {kb::kAltD}, SwapDisk},
        {SwapDisk, {kb::kAltM}, SwapXms}, {SwapAll, {kb::kAltE}, SwapEms},
        {SwapAll, {kb::kAltT}, SwapExt},  {SwapDisk, {kb::kAltA}, SwapAll},
        {SwapAll, {kb::kDown}, SwapNone}, {SwapXms, {}, SwapXms},
    };
    for (const Case& c : cases) {
        Settings.SwapData = {c.before, "/swap"};
        std::vector<ui::KeyCode> keys = c.keys;
        // Choosing an item leaves the focus on the radio buttons, so the same three keys reach Ok
        // in every case.
        keys.insert(keys.end(), kOkFromRadio.begin(), kOkFromRadio.end());
        Run(SwappingOptions, keyScript(keys));
        EXPECT_EQ(Settings.SwapData.SwapMode, c.after) << "from " << c.before;
    }
}

// With no directory stored, opening the dialog already writes the one from TEMP into Settings. Esc
// then drops the new mode and the typed text, but not this value, which keeps its trailing slash.
TEST_F(SwappingOptionsTest, PreparationStoresTheEffectiveDirectoryAlsoWhenCancelled) {
    setVariable("TEMP", "/var/tmp/");
    Settings.SwapData = {SwapAll, ""};
    Run(SwappingOptions, [](ui::MemoryBackend& b) {
        b.pushKeys({kb::kAltW, kb::kTab});
        b.pushText("typed");
        b.pushKey(kb::kEsc);
    });
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapAll);
    EXPECT_EQ(Settings.SwapData.SwapDir, "/var/tmp/");
}

TEST_F(SwappingOptionsTest, OkMakesTheTypedDirectoryEffectiveAtOnce) {
    struct Case {
        std::optional<std::string> temp;
        std::string typed;
        std::string stored;
    };
    // An empty entry falls back to TEMP, and to "." when TEMP is unset or empty. A typed directory
    // wins over TEMP and loses its trailing slash: "/swap/" is stored as "/swap".
    const Case cases[] = {
        {"/var/tmp", "", "/var/tmp"},
        {std::nullopt, "", "."},
        {"", "", "."},
        {"/var/tmp", "/swap/", "/swap"},
    };
    for (const Case& c : cases) {
        if (c.temp) {
            setVariable("TEMP", *c.temp);
        } else {
            ::unsetenv("TEMP");
        }
        // An old directory other than every expected result shows that the value was really
        // replaced.
        Settings.SwapData = {SwapDisk, "/old/swap"};
        Run(SwappingOptions, [&](ui::MemoryBackend& b) {
            b.pushKey(kb::kTab);
            // The field opens with the stored directory in it, which has to go before the new text
            // is typed.
            erase(b);
            b.pushText(c.typed);
            b.pushKeys({kb::kTab, kb::kEnter});
        });
        EXPECT_EQ(Settings.SwapData.SwapDir, c.stored) << "typed '" << c.typed << "'";
        EXPECT_EQ(Settings.SwapData.SwapMode, SwapDisk);
    }
}

TEST_F(SwappingOptionsTest, EnterOnTheRadioButtonsPressesOk) {
    Settings.SwapData = {SwapAll, "/swap"};
    // Down moves the mark from SwapAll to SwapNone, and Enter closes the dialog without a Tab to
    // Ok.
    Run(SwappingOptions, keyScript({kb::kDown, kb::kEnter}));
    EXPECT_FALSE(leftOpen());
    EXPECT_EQ(Settings.SwapData.SwapMode, SwapNone);
}

// The choice between a plain run and a spawned one follows the dialog at the
// very next run, without a restart: a PGP that cannot be found is reported
// with the system's error by a plain run and with "Doserror 0" by the spawner.
TEST_F(SwappingOptionsTest, TheNextPgpRunFollowsTheChoiceAtOnce) {
    struct Case {
        std::uint16_t before;
        ui::KeyCode choose;
        const char* report;
    };
    const Case cases[] = {
        {SwapAll, kb::kAltW, "line Doserror 2"},
        {SwapNone, kb::kAltD, "line Doserror 0"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that `steps` holds no report from the case before.
        tambrilo::testing_support::RunnerFixture runner;
        // Stands in for starting a program: it reports ENOENT, which is error 2, and starts
        // nothing. That 2 appears in the report of the plain run.
        os::setChildStarter(
            [](const std::string&, const std::vector<std::string>&) { return ENOENT; });
        Settings.SwapData.SwapMode = c.before;
        std::vector<ui::KeyCode> keys = {c.choose};
        keys.insert(keys.end(), kOkFromRadio.begin(), kOkFromRadio.end());
        Run(SwappingOptions, keyScript(keys));
        RunPgp("-kg");
        const auto& steps = runner.steps;
        // Looks for the report anywhere among the recorded steps, since a run records other steps
        // too.
        const bool reported = std::find(steps.begin(), steps.end(), c.report) != steps.end();
        EXPECT_TRUE(reported) << "from " << c.before;
    }
}

}  // namespace
