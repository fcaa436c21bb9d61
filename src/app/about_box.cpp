#include <chrono>

#include "app/about_box.h"
#include "app/menu_commands.h"
#include "app/splash_pause.h"
#include "app/start_up.h"
#include "settings/config_place.h"
#include "settings/key_directory.h"
#include "settings/settings.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "util/utf8.h"
#include "util/visible_text.h"

// The About box: a timed greeting at start, a modal box afterwards.

namespace tambrilo {

namespace {

using ui::Rect;

constexpr std::chrono::milliseconds kSplashTime{2500};
// The texts keep their places in a box of 40 columns centred in this wider
// one, which leaves room below them for the places in use.
constexpr int kTextsShift = 18;
constexpr int kPathLeft = 22;
constexpr int kPathRight = 74;
constexpr const char* kNoPlace = "(no home directory known)";

Rect shifted(const Rect& r) {
    return {r.left + kTextsShift, r.top, r.right + kTextsShift, r.bottom};
}

// The path as shown on one line of `width` cells: control characters as
// visible stand-ins, and a path too long for the line cut at its start,
// where "…" stands for what is left out.
std::string pathOnOneLine(const std::string& path, std::size_t width) {
    if (path.empty()) {
        return kNoPlace;
    }
    const std::string shown = util::visibleText(path);
    const std::size_t length = util::utf8::length(shown);
    if (length <= width) {
        return shown;
    }
    return "…" + shown.substr(util::utf8::offsetOf(shown, length - (width - 1)));
}

// Which key store is in use, in words; the place is cut as a path is, the
// words before it stay whole.
void addKeysLines(ui::Dialog& about, std::size_t width) {
    const std::string dir = keyringDirInUse();
    about.add<ui::StaticText>(Rect{2, 12, kPathLeft, 13}, "Keys:");
    std::string shown = kNoPlace;
    if (!dir.empty()) {
        const KeyDirWords words = keyDirWords(dir);
        shown = words.lead + pathOnOneLine(words.place, width - util::utf8::length(words.lead));
    }
    about.add<ui::StaticText>(Rect{kPathLeft, 12, kPathRight, 13}, shown);
    if (!dir.empty() && openpgp::holdsBothKeyStores(dir)) {
        about.add<ui::StaticText>(Rect{kPathLeft, 13, kPathRight, 14},
                                  std::string("(") + kBothKeyStoresNote + ")");
    }
}

void addAboutControls(ui::Dialog& about) {
    about.add<ui::Button>(shifted(Rect{16, 14, 24, 16}), "~O~k", cmOK);
    about.add<ui::StaticText>(shifted(Rect{7, 2, 35, 3}), "Tambrilo Version 1.00α");
    about.add<ui::StaticText>(shifted(Rect{10, 3, 29, 4}), "(c) Tambrilo team");
    about.add<ui::StaticText>(shifted(Rect{2, 5, 39, 6}), "An user-friendly shell for PGP v2.xx");
    about.add<ui::StaticText>(shifted(Rect{5, 6, 35, 7}), "Written by the Tambrilo team");
    // Where bugs go: the README's section of that name says how and where.
    about.add<ui::StaticText>(shifted(Rect{3, 8, 37, 9}), "Bug reports: see the README's");
    about.add<ui::StaticText>(shifted(Rect{3, 9, 37, 10}), "section \"Reporting bugs\"");
    const auto width = static_cast<std::size_t>(kPathRight - kPathLeft);
    about.add<ui::StaticText>(Rect{2, 11, kPathLeft, 12}, "Configuration file:");
    about.add<ui::StaticText>(Rect{kPathLeft, 11, kPathRight, 12},
                              pathOnOneLine(configFilePath(), width));
    addKeysLines(about, width);
}

}  // namespace

void ShowAbout(ui::Application& app) {
    ui::Dialog about(Rect{2, 5, 78, 22}, "About Tambrilo");
    addAboutControls(about);
    about.focusFirst();
    if (StartingUp) {
        app.insertWindow(&about);
        app.redraw();
        splashPause(kSplashTime);
        app.removeWindow(&about);
    } else {
        app.execView(&about);
    }
}

}  // namespace tambrilo
