#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/dialog.h"

namespace ui {

class FileInfoPane;
class FileList;
class InputLine;
class ScrollBar;

// The file list's choice (a double click, or Enter on a directory); info: the list.
inline constexpr Command cmFileChosen = 40;

// The standard file dialog: a name line with its history list, the file
// list with its scroll bar, the information pane and a Cancel button.
//
// Loading it with a wildcard (a name holding "*" or "?") takes that as the
// wildcard, lists the current directory and focuses the name line. Moving
// through the list shows the entry in the information pane and, while the
// name line has no focus, in the name line ("docs/*.*" for a directory).
// Choosing an entry (Enter, a double click) lists a directory or ".." and
// opens a file. Enter in the name line lists a wildcard ("*.txt",
// "docs/*.c") or a directory it names and opens anything else. Opening a
// file turns the event into openCommand() for it: cmOK ends the dialog, any
// other command is left for a derived dialog. Ctrl-R reads the listed
// directory again, for files that came or went while the dialog waited.
//
// The name line holds at most 79 bytes, but a listed name may be longer:
// the dialog keeps the exact name of the entry it put into the line, and
// reports that name as long as the line still shows what was put there.
//
//     ui::FileDialog d("*.*", "Open a file", "~N~ame", 1);
//     d.setData({std::string("*.txt")});
//     if (app.execView(&d) == ui::cmOK) open(d.fileName());
class FileDialog : public Dialog {
  public:
    static constexpr std::size_t kNameCapacity = 79;

    FileDialog(std::string_view wildcard, std::string_view title, std::string_view nameLabel,
               int historyId);
    ~FileDialog() override;

    // The chosen name: the exact entry put into the name line, else the
    // line's text without its outer blanks; made absolute against the
    // listed directory and normalised ("." and ".." resolved).
    std::string fileName() const;

    // Lists the process's current directory anew with `wildcard`.
    void readDirectory(std::string_view wildcard);
    // Reads the listed directory again where it stands (Ctrl-R does it at
    // any time): the highlight goes to the entry the name line names, else
    // stays on the same entry while it is there; the name line keeps its
    // text (and selects it, as the next typing replaces it, when it has the
    // focus). When the entry it named is gone, the name line is emptied and
    // the highlight goes to the entry that follows the gone one.
    void rereadInPlace();
    // Lists `directory` (absolute) with the dialog's wildcard.
    void listDirectory(const std::string& directory);
    const std::string& wildcard() const { return wildcard_; }
    const std::string& directory() const;

    // Adds the name line's text to its history list.
    void rememberName() const;

    InputLine* nameLine() const { return name_; }
    FileList* fileList() const { return list_; }
    FileInfoPane* infoPane() const { return pane_; }

    using Dialog::getData;
    using Dialog::setData;
    void setData(const DataRecord& record, std::size_t& next) override;
    void handleEvent(Event& event) override;
    void focusChanged(bool on) override;

  protected:
    // The command that opening the file `path` (absolute) gives.
    virtual Command openCommand(const std::string& path) const;

  private:
    void entryFocused();
    void showName(const std::string& name);
    void chooseEntry(Event& event);
    void enterName(Event& event);
    void openFile(const std::string& path, Event& event);
    void reportTooMany();

    InputLine* name_ = nullptr;
    FileList* list_ = nullptr;
    FileInfoPane* pane_ = nullptr;
    int historyId_;
    std::string wildcard_;
    std::string chosen_;  // the exact name put into the name line
    std::string shown_;   // the line's text just after that
    bool tooManyPending_ = false;
    bool comingBack_ = false;  // while the dialog regains the focus
};

}  // namespace ui
