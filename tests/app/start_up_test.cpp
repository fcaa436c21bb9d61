// The start-up sequence headless: settings, display type, spawner, set-up
// check before the greeting, the event loop and the exit code.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "settings/config_file.h"

namespace {

using apptest::AppTest;
using namespace tambrilo;

// Runs the whole start-up through runShell and checks the order of warnings and greeting, the exit
// code, and the settings and spawner parameters left behind. Run collects warnings from the screen
// whenever input runs out, and the greeting from the pause callback, in one list, so their order
// can be compared. Each test prepares the configuration file, the global Settings or the backend's
// screen first, because the sequence reads them as it starts.
class StartUp : public AppTest {
  protected:
    // Runs the whole sequence; `events` gets the boxes and the greeting in order.
    int Run(ui::MemoryBackend& backend, std::vector<std::string>& events) {
        backend.onExhausted = [&](ui::MemoryBackend& b) {
            // Enter is pushed only while a warning is on the screen. Returning at the first
            // matching row records a box once, and with no warning left nothing is pushed and the
            // event loop ends.
            for (const std::string& row : ui::renderText(b.screen)) {
                if (row.find(" Warning ") != std::string::npos) {
                    events.push_back("Warning");
                    b.pushKey(ui::kb::kEnter);
                    return;
                }
            }
        };
        return runShell(backend, [&](std::chrono::milliseconds ms) {
            const bool shown =
                ui::renderText(backend.screen).at(6).find("About Tambrilo") != std::string::npos;
            // The greeting counts only if its title is on row 6 and StartingUp is still true
            // during the pause; a pause of 2500 ms then gives "splash 2500".
            events.push_back(shown && StartingUp ? "splash " + std::to_string(ms.count())
                                                 : "pause without splash");
        });
    }
    void writeConfig(std::uint16_t swapMode, std::uint16_t display) {
        TSettings s;
        s.DirectoryData = {dir / "pgp", dir / "keys", "pgp"};
        s.SwapData = {swapMode, dir / "swap"};
        s.DisplayType = display;
        writeSettingsFile(dir / "TAMBRILO.CFG", s);
        std::filesystem::create_directories(dir / "keys");
        // The key files need only exist with some text for the set-up check to pass without a
        // warning.
        std::ofstream(dir / "keys" + "/pubring.pgp") << "ring";
        std::ofstream(dir / "keys" + "/secring.pgp") << "ring";
    }
};

TEST_F(StartUp, FirstStartWarnsBeforeTheGreetingAndEndsWithZero) {
    ui::MemoryBackend backend;
    std::vector<std::string> events;
    EXPECT_EQ(Run(backend, events), 0);
    // No PGP anywhere and no key files: both warnings, then the greeting.
    EXPECT_EQ(events, (std::vector<std::string>{"Warning", "Warning", "splash 2500"}));
    // The flag was true during the greeting, as "splash" shows, and must be cleared by the time
    // the shell ends.
    EXPECT_FALSE(StartingUp);
    EXPECT_EQ(Settings.DisplayType, DisplayColor);
    const os::SpawnerParameters& spawner = os::getSpawnerParameters();
    EXPECT_TRUE(spawner.prepared);
    EXPECT_EQ(spawner.swapDir, ".");
    EXPECT_EQ(spawner.swapTargets, 255u);
    EXPECT_EQ(spawner.minResident, 20);
    EXPECT_EQ(spawner.stackSize, 0);
    // Starting and leaving must not create a configuration file by themselves.
    EXPECT_FALSE(std::filesystem::exists(dir / "TAMBRILO.CFG"));
}

TEST_F(StartUp, ConfigurationChoosesDisplayTypeAndSwapTargets) {
    struct Case {
        std::uint16_t swapMode;
        unsigned mask;
        std::uint16_t display;
    };
    // Disk swapping selects no memory target, hence 0; XMS, EMS and extended memory have one bit
    // each, 1, 2 and 4. SwapNone expects the same 255 as SwapAll.
    const Case cases[] = {
        {SwapDisk, 0, DisplayMono}, {SwapXms, 1, DisplayLcd},     {SwapEms, 2, DisplayColor},
        {SwapExt, 4, DisplayMono},  {SwapAll, 255, DisplayColor}, {SwapNone, 255, DisplayLcd},
    };
    for (const Case& c : cases) {
        writeConfig(c.swapMode, c.display);
        ui::MemoryBackend backend;
        std::vector<std::string> events;
        EXPECT_EQ(Run(backend, events), 0);
        // The single entry also proves that a complete configuration starts without warnings.
        EXPECT_EQ(events, std::vector<std::string>{"splash 2500"}) << "mode " << c.swapMode;
        EXPECT_EQ(Settings.DisplayType, c.display);
        EXPECT_EQ(os::getSpawnerParameters().swapTargets, c.mask) << "mode " << c.swapMode;
        EXPECT_EQ(os::getSpawnerParameters().swapDir, dir / "swap");
    }
}

TEST_F(StartUp, DisplayTypeIsTheDetectedModeWithoutAKeyword) {
    struct Case {
        ui::Point size;
        int colours;
        std::uint16_t mode;
    };
    // The expected mode combines both properties: 256 colours on 50 rows give 0x103, which is
    // 0x100 plus 3, while 0 colours on 40 rows give 0x107.
    for (const Case& c :
         {Case{{80, 25}, 2, 7}, Case{{80, 50}, 256, 0x103}, Case{{100, 40}, 0, 0x107}}) {
        // Settings is global and the previous start stored its detected mode there; without the
        // reset that value would be taken as already chosen.
        Settings = TSettings{};
        ui::MemoryBackend backend(c.size, c.colours);
        std::vector<std::string> events;
        EXPECT_EQ(Run(backend, events), 0);
        EXPECT_EQ(Settings.DisplayType, c.mode);
    }
}

}  // namespace
