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

constexpr int MinimumResident = 20;
constexpr int ResidentStack = 0;
constexpr unsigned AllTargets = 255;
constexpr unsigned ExtendedMemoryBit = 4;

// Puts the given pause in place for one run and the real one back after it.
class SplashSleeperScope {
  public:
    explicit SplashSleeperScope(Sleeper sleeper) { SetSplashSleeper(std::move(sleeper)); }
    ~SplashSleeperScope() { SetSplashSleeper({}); }
    SplashSleeperScope(const SplashSleeperScope&) = delete;
    SplashSleeperScope& operator=(const SplashSleeperScope&) = delete;
};

void RunApplication(ui::Backend& backend, std::uint16_t screenMode) {
    TShellApp app(backend, screenMode);
    CheckSetup(app);
    ShowAbout(app);
    StartingUp = false;
    app.run();
}

}  // namespace

unsigned SwapTargetMask(std::uint16_t swapMode) {
    switch (swapMode) {
        case SwapDisk:
        case SwapXms:
        case SwapEms:
            return swapMode;
        case SwapExt:
            return ExtendedMemoryBit;
        default:
            return AllTargets;
    }
}

int RunShell(ui::Backend& backend, Sleeper sleeper) {
    SplashSleeperScope pause(std::move(sleeper));
    StartingUp = true;
    const ui::Point size = backend.size();
    const std::uint16_t detected = ui::detectedScreenMode(backend.colours(), size.y);
    const std::uint16_t screenMode = LoadSettings(detected);
    Settings.DisplayType = screenMode;
    os::SpawnerInit(GetSwapDir(), SwapTargetMask(Settings.SwapData.SwapMode), MinimumResident,
                    ResidentStack);
    RunApplication(backend, screenMode);
    return 0;
}

}  // namespace tambrilo
