#include "settings/external_programs_dialog.h"

#include <cstddef>

#include "settings/option_dialog.h"
#include "ui/button.h"
#include "ui/dialog_answers.h"
#include "ui/input_line.h"
#include "ui/label.h"

namespace tambrilo {

TExternalProgramsDialog::TExternalProgramsDialog()
    : ui::Dialog({13, 5, 67, 17}, "External Program Commandlines") {
    using ui::Rect;
    auto* viewer = add<ui::InputLine>(Rect{2, 3, 38, 4}, kSettingLength);
    add<ui::Label>(Rect{2, 2, 30, 3}, "Your favourite file-viewer:", viewer);
    auto* editor = add<ui::InputLine>(Rect{2, 6, 38, 7}, kSettingLength);
    add<ui::Label>(Rect{2, 5, 40, 6}, "Your favourite wordprocessor:", editor);
    auto* messageEditor = add<ui::InputLine>(Rect{2, 9, 38, 10}, kSettingLength);
    add<ui::Label>(Rect{2, 8, 40, 9}, "Your favourite message-editor:", messageEditor);
    add<ui::Button>(Rect{42, 2, 52, 4}, kOkButtonText, ui::cmOK);
    add<ui::Button>(Rect{42, 4, 52, 6}, kCancelButtonText, ui::cmCancel);
    focusFirst();
}

ui::DataRecord toRecord(const TExternalProgramData& data) {
    return {data.ViewerCmd, data.EditorCmd, data.MessageEditorCmd};
}

TExternalProgramData externalProgramDataFromRecord(const ui::DataRecord& record) {
    std::size_t next = 0;
    TExternalProgramData data;
    data.ViewerCmd = ui::takeText(record, next);
    data.EditorCmd = ui::takeText(record, next);
    data.MessageEditorCmd = ui::takeText(record, next);
    return data;
}

void ExternalPrograms(ui::Application& app) {
    TExternalProgramData& stored = Settings.ExternalProgramData;
    TExternalProgramsDialog dialog;
    const ui::DialogAnswers answers =
        ui::askDialog(app, dialog, ui::Accepting::OkOnly, toRecord(stored));
    if (answers.accepted) {
        stored = externalProgramDataFromRecord(answers.record);
    }
}

}  // namespace tambrilo
