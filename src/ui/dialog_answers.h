#pragma once

#include <optional>

#include "ui/application.h"
#include "ui/data_record.h"
#include "ui/dialog.h"

namespace ui {

// Which endings of a dialog accept its answers; each command keeps the rule
// it has always had. Esc and the close icon end a dialog with Cancel, so
// neither rule accepts them: the two part only for an ending that is neither
// Ok nor Cancel (Yes, No, or a command of a derived dialog), which a dialog
// with just Ok and Cancel buttons never has.
enum class Accepting {
    OkOnly,
    AllButCancel,
};

// What a dialog held when it ended, and whether its ending accepts that.
struct DialogAnswers {
    bool accepted = false;
    DataRecord record;
};

// The one way a dialog is asked: loads `shown` into it when given, runs it
// modally on the application's desktop and reads its record back, however
// it ended.
//
//     TEncryptDialog dialog(file);
//     const ui::DialogAnswers answers =
//         ui::askDialog(app, dialog, ui::Accepting::OkOnly, toRecord(TEncryptData{}));
//     if (answers.accepted) ... encryptDataFromRecord(answers.record) ...
DialogAnswers askDialog(Application& app, Dialog& dialog, Accepting accepting,
                        const std::optional<DataRecord>& shown = std::nullopt);

}  // namespace ui
