#include "files/file_commands.h"

#include "files/file_select_dialog.h"
#include "ui/change_dir_dialog.h"

namespace tambrilo {
namespace {

// The change-directory dialog's own history list.
constexpr int ChangeDirHistoryId = 2;

void OpenFileSelection(ui::Application& app, FileSelectPurpose purpose) {
    SelectedFile = FileWildcard;
    TFileSelectDialog dialog(purpose);
    dialog.setData(ui::DataRecord{SelectedFile});
    app.execView(&dialog);
}

}  // namespace

void FileSelection(ui::Application& app) {
    OpenFileSelection(app, FileSelectPurpose::SelectFile);
}

void selectKeyFile(ui::Application& app) {
    OpenFileSelection(app, FileSelectPurpose::AddKeys);
}

void ChangeDir(ui::Application& app) {
    ui::ChangeDirDialog dialog(ChangeDirHistoryId);
    app.execView(&dialog);
}

}  // namespace tambrilo
