#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/list_viewer.h"

namespace ui {

// The directory tree of the change-directory dialog: the path from the root
// down to one directory, each level indented under the one before, then
// that directory's subdirectories. Enter or a double click chooses the
// focused entry (chooseCommand()).
//
//     /
//     └─┬home
//       └─┬ann
//         ├──docs
//         └──mail
class DirectoryTree : public ListViewer {
  public:
    DirectoryTree(const Rect& bounds, ScrollBar* vScroll);

    // Shows `directory` (absolute, normalised) and focuses its entry.
    void show(const std::string& directory);
    const std::string& directory() const { return directory_; }

    std::size_t count() const override { return entries_.size(); }
    std::string itemText(std::size_t item) const override { return entries_[item].text; }
    // The directory an entry stands for.
    const std::string& entryPath(std::size_t item) const { return entries_[item].path; }

  private:
    struct Entry {
        std::string text;
        std::string path;
    };
    std::vector<Entry> entries_;
    std::string directory_;
};

}  // namespace ui
