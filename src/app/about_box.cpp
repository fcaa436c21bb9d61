#include <chrono>

#include "app/commands.h"
#include "app/shell_app.h"
#include "app/splash_pause.h"
#include "app/start_up.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

// The About box: a timed greeting at start, a modal box afterwards.

namespace tambrilo {

namespace {

using ui::Rect;

constexpr std::chrono::milliseconds SplashTime{2500};

void AddAboutControls(ui::Dialog& about) {
    about.add<ui::Button>(Rect{16, 12, 24, 14}, "~O~k", cmOK);
    about.add<ui::StaticText>(Rect{7, 2, 35, 3}, "Tambrilo Version 1.00α");
    about.add<ui::StaticText>(Rect{10, 3, 29, 4}, "(c) Tambrilo team");
    about.add<ui::StaticText>(Rect{2, 5, 39, 6}, "An user-friendly shell for PGP v2.xx");
    about.add<ui::StaticText>(Rect{5, 6, 35, 7}, "Written by the Tambrilo team");
    about.add<ui::StaticText>(Rect{3, 8, 37, 9}, "Bug reports: see the README file");
    about.add<ui::StaticText>(Rect{3, 9, 37, 10}, "Home page: named in the README");
}

}  // namespace

void TShellApp::ShowAbout() {
    ui::Dialog about(Rect{20, 5, 60, 20}, "About Tambrilo");
    AddAboutControls(about);
    about.focusFirst();
    if (StartingUp) {
        insertWindow(&about);
        redraw();
        SplashPause(SplashTime);
        removeWindow(&about);
    } else {
        execView(&about);
    }
}

}  // namespace tambrilo
