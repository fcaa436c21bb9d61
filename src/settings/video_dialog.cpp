/*
 * Lets the user pick the display type, translating between mode numbers and radio button items
 * through one table. VideoConfiguration marks the item from itemOf, and after Ok it writes the
 * mode from displayTypeOf only if the item has changed.
 */
#include "settings/video_dialog.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "settings/option_dialog.h"
#include "settings/settings.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog_answers.h"
#include "ui/label.h"

namespace tambrilo {
namespace {

// The display type of each radio button, in the order of the items.
constexpr std::array<std::uint16_t, 3> kItemDisplayTypes = {DisplayColor, DisplayMono, DisplayLcd};

}  // namespace

TVideoDialog::TVideoDialog() : ui::Dialog({23, 5, 57, 13}, "Video configuration") {
    using ui::Rect;
    auto* type = add<ui::RadioButtons>(
        Rect{2, 3, 18, 6}, std::vector<std::string>{"Colo~r~", "~M~onochrome", "~L~CD"});
    add<ui::Label>(Rect{2, 2, 18, 3}, "~D~isplay type:", type);
    add<ui::Button>(Rect{22, 2, 32, 4}, kOkButtonText, ui::cmOK);
    add<ui::Button>(Rect{22, 4, 32, 6}, kCancelButtonText, ui::cmCancel);
    focusFirst();
}

std::uint16_t TVideoDialog::itemOf(std::uint16_t displayType) {
    // Drops DisplayManyRows before the comparison: 0x107 becomes 7, which is DisplayMono and gives
    // item 1.
    const auto plainMode = static_cast<std::uint16_t>(displayType & 0xFF);
    for (std::size_t item = 0; item < kItemDisplayTypes.size(); ++item) {
        if (kItemDisplayTypes[item] == plainMode) {
            return static_cast<std::uint16_t>(item);
        }
    }
    return 0;
}

std::uint16_t TVideoDialog::displayTypeOf(std::uint16_t item) {
    // The checked at() throws std::out_of_range for an item of 3 or more.
    return kItemDisplayTypes.at(item);
}

void VideoConfiguration(ui::Application& app) {
    const std::uint16_t loaded = TVideoDialog::itemOf(Settings.DisplayType);
    TVideoDialog dialog;
    const ui::DialogAnswers answers =
        ui::askDialog(app, dialog, ui::Accepting::OkOnly, ui::DataRecord{loaded});
    if (answers.accepted) {
        std::size_t next = 0;
        const std::uint16_t chosen = ui::takeNumber(answers.record, next);
        // An unchanged item leaves DisplayType whole: 0x103 keeps its DisplayManyRows bit, and an
        // unknown mode shown as colour is not overwritten by an Ok. A changed item stores the
        // plain 2, 3 or 7.
        if (chosen != loaded) {
            Settings.DisplayType = TVideoDialog::displayTypeOf(chosen);
        }
    }
}

}  // namespace tambrilo
