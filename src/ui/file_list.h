#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ui/directory_reader.h"
#include "ui/list_viewer.h"

namespace ui {

// The file list of the standard file dialog, in two columns: the matching
// files, the subdirectories (shown as "docs/") and "..". A double click or
// Enter chooses the entry; choosing sends chooseCommand(). A typed character
// moves to the next entry starting with it. onFocusChanged
// hears of every move, of a click on an entry and of the list taking the
// focus, so that whoever shows the entry always shows the highlighted one.
class FileList : public ListViewer {
  public:
    FileList(const Rect& bounds, ScrollBar* hScroll);

    // Lists `directory` (absolute, normalised) from its first entry, or,
    // when it is the directory listed already, from the entry highlighted
    // before if that is still there. False when it held more entries than
    // the list can take (what fitted is listed).
    bool read(const std::string& directory, std::string_view wildcard);
    const std::string& directory() const { return directory_; }

    // The most entries listed; tests lower it.
    void setCapacity(std::size_t capacity) { capacity_ = capacity; }

    std::size_t count() const override { return entries_.size(); }
    std::string itemText(std::size_t item) const override;
    const DirEntry& entry(std::size_t item) const { return entries_[item]; }
    // The focused entry, or nullptr when the list is empty.
    const DirEntry* focusedEntry() const;
    // Moves the highlight to the entry of that name; false when there is none.
    bool focusName(const std::string& name);

    void handleEvent(Event& event) override;
    // Taking the focus tells of the highlighted entry, as a click does.
    void focusChanged(bool on) override;

  private:
    void tellEntry();
    // Moves to the next entry (wrapping) whose name starts with `letter`,
    // letters compared without case; false when there is none.
    bool jumpTo(char32_t letter);
    // The entry of that name, or 0.
    std::size_t indexOf(const std::string& name) const;

    std::vector<DirEntry> entries_;
    std::string directory_;
    std::size_t capacity_ = kMaxListEntries;
};

}  // namespace ui
