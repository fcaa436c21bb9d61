#pragma once

#include <cstddef>
#include <string>

#include "ui/dialog.h"

namespace ui {

class DirectoryTree;
class InputLine;

// Commands of the change-directory dialog's buttons and tree.
inline constexpr Command cmDirOK = 41;
inline constexpr Command cmDirChdir = 42;
inline constexpr Command cmDirRevert = 43;
inline constexpr Command cmDirChosen = 44;  // Enter or a double click in the tree

// The standard change-directory dialog, loaded with the current directory:
// the name line "Directory name" with a history list, the tree "Directory
// tree", and the buttons OK (the default), Chdir and Revert.
//
// Chdir shows the typed directory in the tree; choosing a tree entry moves
// the tree there; Revert goes back to the directory that was current when
// the dialog was made. OK makes the directory of the name line current and
// ends the dialog. A typed name is taken relative to the directory the tree
// shows. A directory that does not exist or cannot be entered gives the
// "Invalid directory." box and changes nothing. A directory with more
// subdirectories than the tree's memory budget takes gives the "Too many
// files." box, and the tree shows those that fitted.
class ChangeDirDialog : public Dialog {
  public:
    // Long enough for any path the system can enter.
    static constexpr std::size_t kNameCapacity = 4095;

    explicit ChangeDirDialog(int historyId);
    ~ChangeDirDialog() override;

    // The directory the name line names, absolute and normalised.
    std::string typedDirectory() const;
    const std::string& treeDirectory() const;
    const std::string& startDirectory() const { return start_; }

    InputLine* nameLine() const { return name_; }
    DirectoryTree* tree() const { return tree_; }

    void handleEvent(Event& event) override;
    void focusChanged(bool on) override;

  private:
    // Shows `directory` in the tree and the name line; false (after the
    // box) when it cannot be entered.
    bool moveTree(std::string directory);
    void showDirectory(const std::string& directory);
    void accept();
    void refuse();
    void reportTooMany();
    bool command(Command command);

    InputLine* name_ = nullptr;
    DirectoryTree* tree_ = nullptr;
    std::string start_;
    std::string chosen_;  // the exact directory put into the name line
    std::string shown_;   // the line's text just after that
    bool tooManyPending_ = false;
};

}  // namespace ui
