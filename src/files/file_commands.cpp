/*
 * Runs the File menu's dialogs and the key file selection, each as a local object that lives until
 * execView returns.
 */
#include "files/file_commands.h"

#include "files/file_select_dialog.h"
#include "ui/change_dir_dialog.h"

namespace tambrilo {
namespace {

// The change-directory dialog's own history list.
constexpr int kChangeDirHistoryId = 2;

void openFileSelection(ui::Application& app, FileSelectPurpose purpose) {
    // Reset before the dialog is filled, so that a name left from an earlier dialog does not show
    // up again.
    SelectedFile = kFileWildcard;
    TFileSelectDialog dialog(purpose);
    dialog.setData(ui::DataRecord{SelectedFile});
    app.execView(&dialog);
}

}  // namespace

void FileSelection(ui::Application& app) {
    openFileSelection(app, FileSelectPurpose::SelectFile);
}

void selectKeyFile(ui::Application& app) {
    openFileSelection(app, FileSelectPurpose::AddKeys);
}

void ChangeDir(ui::Application& app) {
    ui::ChangeDirDialog dialog(kChangeDirHistoryId);
    app.execView(&dialog);
}

}  // namespace tambrilo
