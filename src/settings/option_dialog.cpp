/*
 * Loads a dialog with a record, runs it modally, and returns the edited record only when cmOK
 * ended it.
 */
#include "settings/option_dialog.h"

namespace tambrilo {

std::optional<ui::DataRecord> executeWithRecord(ui::Application& app, ui::Dialog& dialog,
                                                const ui::DataRecord& record) {
    dialog.setData(record);
    if (app.execView(&dialog) != ui::cmOK) {
        return std::nullopt;
    }
    return dialog.getData();
}

}  // namespace tambrilo
