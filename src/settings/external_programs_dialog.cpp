/*
 * Lets the user edit the three external command lines and shows what would run in place of an
 * empty one. ExternalPrograms copies the settings into a record, shows the dialog and stores the
 * answers only on Ok. The record is a plain list, so the input lines, toRecord and
 * externalProgramDataFromRecord have to agree on the order viewer, editor, message editor.
 */
#include "settings/external_programs_dialog.h"

#include <cstddef>

#include "settings/option_dialog.h"
#include "settings/program_fallback.h"
#include "ui/button.h"
#include "ui/dialog_answers.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace tambrilo {

namespace {

constexpr const char* kWhenEmpty = "When empty: ";
constexpr const char* kNoneFound = "none found";

}  // namespace

std::string fallbackText(ExternalProgram program) {
    const ProgramFallback fallback = programFallback(program);
    if (fallback.commandLine.empty()) {
        // One side must be a std::string, as two C strings cannot be joined with +.
        return std::string(kWhenEmpty) + kNoneFound;
    }
    // A program that is its own source is named once, not as "sensible-pager (sensible-pager)".
    if (fallback.commandLine == fallback.from) {
        return kWhenEmpty + fallback.commandLine;
    }
    return kWhenEmpty + fallback.commandLine + " (" + fallback.from + ")";
}

TExternalProgramsDialog::TExternalProgramsDialog()
    : ui::Dialog({13, 5, 67, 17}, "External Program Commandlines") {
    using ui::Rect;
    auto* viewer = add<ui::InputLine>(Rect{2, 3, 38, 4}, kSettingLength);
    add<ui::Label>(Rect{2, 2, 30, 3}, "Your favourite file-viewer:", viewer);
    // The hint is worked out while the dialog is built, so it does not follow what the user types;
    // each opening builds a new dialog and with it new hints.
    add<ui::StaticText>(Rect{3, 4, 38, 5}, fallbackText(ExternalProgram::Viewer));
    auto* editor = add<ui::InputLine>(Rect{2, 6, 38, 7}, kSettingLength);
    add<ui::Label>(Rect{2, 5, 40, 6}, "Your favourite wordprocessor:", editor);
    add<ui::StaticText>(Rect{3, 7, 38, 8}, fallbackText(ExternalProgram::Editor));
    auto* messageEditor = add<ui::InputLine>(Rect{2, 9, 38, 10}, kSettingLength);
    add<ui::Label>(Rect{2, 8, 40, 9}, "Your favourite message-editor:", messageEditor);
    add<ui::StaticText>(Rect{3, 10, 38, 11}, fallbackText(ExternalProgram::MessageEditor));
    add<ui::Button>(Rect{42, 2, 52, 4}, kOkButtonText, ui::cmOK);
    add<ui::Button>(Rect{42, 4, 52, 6}, kCancelButtonText, ui::cmCancel);
    focusFirst();
}

ui::DataRecord toRecord(const TExternalProgramData& data) {
    return {data.ViewerCmd, data.EditorCmd, data.MessageEditorCmd};
}

TExternalProgramData externalProgramDataFromRecord(const ui::DataRecord& record) {
    // Moves on from text to text, so these calls may not be reordered on their own.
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
        // The texts are kept as typed. A line left empty is stored empty, not filled with the
        // fallback shown under it.
        stored = externalProgramDataFromRecord(answers.record);
    }
}

}  // namespace tambrilo
