#pragma once

#include <string>
#include <string_view>

#include "ui/file_dialog.h"

// The file-selection dialog: the standard file dialog with a column of five
// action buttons (Add key, Encrypt, Decrypt, View, Open). Each button works
// on the chosen file while the dialog stays open; after every action the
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
    explicit TFileSelectDialog(FileSelectPurpose purpose = FileSelectPurpose::SelectFile);

    // Plain dialog handling first; then every command sets SelectedFile and
    // the five action commands are carried out.
    void handleEvent(ui::Event& event) override;

    virtual void EncryptOptions(const std::string& fileName);
    virtual void DecryptOptions(const std::string& fileName);
    virtual void AddKeysDialog(const std::string& name);

  protected:
    ui::Command openCommand(const std::string& path) const override;

  private:
    // Runs the viewer or editor on SelectedFile, or says it is missing.
    void runExternal(const std::string& command, std::string_view missingText);
    // An error box with `text`.
    void tell(std::string_view text);
    void runAction(ui::Command command);

    FileSelectPurpose purpose_;
};

}  // namespace tambrilo
