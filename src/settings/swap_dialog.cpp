/*
 * Edits the swap settings through a record that is built from Settings.SwapData and read back
 * after Ok. SwappingOptions makes the directory effective both before and after the dialog, and
 * the record functions must agree with the order of the controls.
 */
#include "settings/swap_dialog.h"

#include <cstddef>
#include <string>
#include <vector>

#include "settings/option_dialog.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/dialog_answers.h"
#include "ui/input_line.h"
#include "ui/label.h"

namespace tambrilo {

TSwapDialog::TSwapDialog() : ui::Dialog({17, 4, 63, 18}, "Swapping options") {
    using ui::Rect;
    // The items follow the values of SwapModes, from SwapDisk = 0 to SwapNone = 5; in another
    // order a label would store a different mode.
    auto* how = add<ui::RadioButtons>(
        Rect{2, 3, 30, 9},
        std::vector<std::string>{"~D~isk", "X~M~S memory", "~E~MS memory", "Ex~t~ended memory",
                                 "Swap ~a~ll possible ways", "Don't s~w~ap at all"});
    add<ui::Label>(Rect{2, 2, 24, 3}, "~H~ow to swap:", how);
    auto* swapDir = add<ui::InputLine>(Rect{2, 11, 38, 12}, kSettingLength);
    add<ui::Label>(Rect{2, 10, 40, 11}, "~S~wapping directory:", swapDir);
    add<ui::Button>(Rect{34, 2, 44, 4}, kOkButtonText, ui::cmOK);
    add<ui::Button>(Rect{34, 4, 44, 6}, kCancelButtonText, ui::cmCancel);
    focusFirst();
}

ui::DataRecord toRecord(const TSwapData& data) {
    return {data.SwapMode, data.SwapDir};
}

TSwapData swapDataFromRecord(const ui::DataRecord& record) {
    // Carries the place in the record from one take to the next, so the takes must keep the order
    // of toRecord.
    std::size_t next = 0;
    TSwapData data;
    data.SwapMode = ui::takeNumber(record, next);
    data.SwapDir = ui::takeText(record, next);
    return data;
}

void SwappingOptions(ui::Application& app) {
    TSwapData& stored = Settings.SwapData;
    // This happens before the question, so the directory stays stored on Cancel too.
    storeEffectiveValue(stored.SwapDir, GetSwapDir());
    TSwapDialog dialog;
    const ui::DialogAnswers answers =
        ui::askDialog(app, dialog, ui::Accepting::OkOnly, toRecord(stored));
    if (answers.accepted) {
        stored = swapDataFromRecord(answers.record);
        // GetSwapDir reads the global setting, so the new record has to be in place first.
        storeEffectiveValue(stored.SwapDir, GetSwapDir());
    }
}

}  // namespace tambrilo
