#pragma once

#include "settings/settings.h"
#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

namespace tambrilo {

// Options/Swapping: how the shell is swapped out while a child program runs
// (the radio button's index is the SwapMode value) and where to, exchanged as
// one TSwapData.
class TSwapDialog : public ui::Dialog {
  public:
    TSwapDialog();
};

// The dialog's record, fields in the order of its controls.
ui::DataRecord toRecord(const TSwapData& data);
TSwapData swapDataFromRecord(const ui::DataRecord& record);

// Stores the effective swap directory, shows the swap settings, and on Ok
// keeps the choice with the directory made effective once more (an emptied
// field becomes TEMP or "." at once). The spawner keeps what it received at
// start-up; only the choice of a plain run follows SwapMode at once.
void SwappingOptions(ui::Application& app);

}  // namespace tambrilo
