#pragma once

#include <string>
#include <string_view>

#include "files/file_action_table.h"
#include "ui/file_dialog.h"

// The file-selection dialog: the standard file dialog with a column of five
// action buttons (Add key, Encrypt, Decrypt, View, Open). Each button works
// on the chosen file while the dialog stays open, through the operation its
// command has in the dialog's action table (fileActions()); after every action the
// list is read anew where it stands, and the name line keeps the name, so
// that the next action works on the file the user sees. When the action
// took the file away (a wiped original), the name line is emptied, and with
// an empty name line the buttons do nothing. View and Open run the viewer
// and editor settings, or what stands in for an empty one (sensible-pager,
// sensible-editor, $PAGER, $VISUAL, $EDITOR); View on a file that cannot
// be read says why. Opening a file
// (Enter, a double click) adds its keys when the dialog was opened to add
// keys, else decrypts a name ending in .pgp, .asc, .gpg or .sig and encrypts
// any other.

namespace tambrilo {

// The dialog's wildcard: every file.
inline constexpr const char* kFileWildcard = "*.*";

// The file the last action worked on, whole (never cut). "*.*" while the
// dialog opens.
extern std::string SelectedFile;

// The part of `path` behind its last "/"; the whole text when it has none.
std::string FileNamePart(std::string_view path);

// What the dialog was opened for: File > Select, or Key > Add a key.
enum class FileSelectPurpose { SelectFile, AddKeys };

class TFileSelectDialog : public ui::FileDialog {
  public:
    explicit TFileSelectDialog(FileSelectPurpose purpose = FileSelectPurpose::SelectFile,
                               FileActionTable actions = fileActions());

    // Plain dialog handling first; then every command sets SelectedFile and
    // the commands of the action table are carried out.
    void handleEvent(ui::Event& event) override;

  protected:
    ui::Command openCommand(const std::string& path) const override;

  private:
    // The table's entry for `command`, or nullptr.
    const FileActionEntry* actionFor(ui::Command command) const;

    FileSelectPurpose purpose_;
    FileActionTable actions_;
};

}  // namespace tambrilo
