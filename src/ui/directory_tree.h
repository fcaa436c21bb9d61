#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/directory_reader.h"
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
//
// The subdirectories are read as the file list reads files: in one block,
// within a memory budget.
class DirectoryTree : public ListViewer {
  public:
    DirectoryTree(const Rect& bounds, ScrollBar* vScroll);

    // Shows `directory` (absolute, normalised) and focuses its entry. False
    // when it held more subdirectories than the budget takes (what fitted
    // is shown).
    bool show(const std::string& directory);
    const std::string& directory() const { return directory_; }

    // The most memory the subdirectories take; tests lower it.
    void setMemoryBudget(std::size_t bytes) { budget_ = bytes; }

    std::size_t count() const override { return path_.size() + subdirs_.size(); }
    std::string itemText(std::size_t item) const override;
    // The directory an entry stands for.
    std::string entryPath(std::size_t item) const;

  private:
    struct Level {
        std::string text;
        std::string path;
    };
    std::vector<Level> path_;  // the root and each directory down to the shown one
    DirListing subdirs_;
    std::string directory_;
    std::size_t budget_ = kListingBudget;
};

}  // namespace ui
