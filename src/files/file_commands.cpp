#include "app/shell_app.h"
#include "files/file_select_dialog.h"
#include "ui/change_dir_dialog.h"

// File selection and directory change.

namespace tambrilo {

namespace {

// The change-directory dialog's own history list.
constexpr int ChangeDirHistoryId = 2;

}  // namespace

namespace {

void OpenFileSelection(ui::Application& app, FileSelectPurpose purpose) {
    SelectedFile = FileWildcard;
    TFileSelectDialog dialog(purpose);
    dialog.setData(ui::DataRecord{SelectedFile});
    app.execView(&dialog);
}

}  // namespace

void TShellApp::FileSelection() {
    OpenFileSelection(*this, FileSelectPurpose::SelectFile);
}

void TShellApp::SelectKeyFile() {
    OpenFileSelection(*this, FileSelectPurpose::AddKeys);
}

void TShellApp::ChangeDir() {
    ui::ChangeDirDialog dialog(ChangeDirHistoryId);
    execView(&dialog);
}

}  // namespace tambrilo
