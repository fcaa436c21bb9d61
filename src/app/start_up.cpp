#include "app/start_up.h"

#include "app/about_box.h"
#include "app/check_setup.h"
#include "app/shell_app.h"
#include "os/spawn.h"
#include "settings/settings.h"
#include "ui/screen_mode.h"

namespace tambrilo {

bool StartingUp = false;

namespace {

// The spawner's resident size and stack: kept, and readable through
// os::getSpawnerParameters, though no swapping is done here.
constexpr int kMinimumResident = 20;
constexpr int kResidentStack = 0;
constexpr unsigned kAllTargets = 255;
constexpr unsigned kExtendedMemoryBit = 4;

// Puts the given pause in place for one run and the real one back after it.
class SplashSleeperScope {
  public:
    explicit SplashSleeperScope(Sleeper sleeper) { setSplashSleeper(std::move(sleeper)); }
    ~SplashSleeperScope() { setSplashSleeper({}); }
    SplashSleeperScope(const SplashSleeperScope&) = delete;
    SplashSleeperScope& operator=(const SplashSleeperScope&) = delete;
};

void runApplication(ui::Backend& backend, std::uint16_t screenMode) {
    TShellApp app(backend, screenMode);
    CheckSetup(app);
    ShowAbout(app);
    StartingUp = false;
    app.run();
}

}  // namespace

unsigned swapTargetMask(std::uint16_t swapMode) {
    switch (swapMode) {
        case SwapDisk:
        case SwapXms:
        case SwapEms:
            return swapMode;
        case SwapExt:
            return kExtendedMemoryBit;
        default:
            return kAllTargets;
    }
}

int runShell(ui::Backend& backend, Sleeper sleeper) {
    SplashSleeperScope pause(std::move(sleeper));
    StartingUp = true;
    const ui::Point size = backend.size();
    const std::uint16_t detected = ui::detectedScreenMode(backend.colours(), size.y);
    const std::uint16_t screenMode = LoadSettings(detected);
    Settings.DisplayType = screenMode;
    os::spawnerInit(GetSwapDir(), swapTargetMask(Settings.SwapData.SwapMode), kMinimumResident,
                    kResidentStack);
    runApplication(backend, screenMode);
    return 0;
}

}  // namespace tambrilo
