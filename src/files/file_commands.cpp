#include "app/shell_app.h"
#include "files/file_select_dialog.h"
#include "ui/change_dir_dialog.h"

// File selection and directory change.

namespace tambrilo {

namespace {

// The change-directory dialog's own history list.
constexpr int ChangeDirHistoryId = 2;

}  // namespace

void TShellApp::FileSelection() {
    SelectedFile = FileWildcard;
    TFileSelectDialog dialog;
    dialog.setData(ui::DataRecord{SelectedFile});
    execView(&dialog);
}

void TShellApp::ChangeDir() {
    ui::ChangeDirDialog dialog(ChangeDirHistoryId);
    execView(&dialog);
}

}  // namespace tambrilo
