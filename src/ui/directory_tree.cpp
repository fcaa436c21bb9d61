/*
 * Lists a directory as a tree: rows for the path from the root down, then one for each
 * subdirectory read. show() rebuilds both parts, and the item lookups split an item number at
 * path_.size() to tell them apart. Path rows are stored ready made, while subdirectory rows are
 * put together on request, so directory_ and subdirs_ must belong together.
 */
#include "ui/directory_tree.h"

#include "ui/path_name.h"

namespace ui {

namespace {

constexpr std::string_view kRoot = "/";
constexpr std::string_view kBranch = "└─┬";  // a directory on the path
constexpr std::string_view kLeaf = "└──";    // the last one below its parent
constexpr std::string_view kMiddle = "├──";  // one with more below it
constexpr std::size_t kIndentStep = 2;

// The names from the root down to `directory`.
std::vector<std::string> pathNames(const std::string& directory) {
    std::vector<std::string> names;
    // Starts past the leading slash: "/usr/bin" gives "usr" and "bin", "/" gives no names.
    std::size_t at = 1;
    while (at < directory.size()) {
        std::size_t end = directory.find('/', at);
        if (end == std::string::npos) {
            end = directory.size();
        }
        names.push_back(directory.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

}  // namespace

DirectoryTree::DirectoryTree(const Rect& bounds, ScrollBar* vScroll)
    : ListViewer(bounds, 1, nullptr, vScroll) {}

bool DirectoryTree::show(const std::string& directory) {
    DirListing subdirs = readSubdirectories(directory, budget_);
    subdirs.sortAll();
    directory_ = directory;
    const std::vector<std::string> names = pathNames(directory);

    path_.clear();
    subdirs_ = DirListing();
    focusItem(0);
    subdirs_ = std::move(subdirs);
    path_.push_back({std::string(kRoot), std::string(kRoot)});
    std::string path;
    for (std::size_t level = 0; level < names.size(); ++level) {
        path += "/" + names[level];
        const bool last = level + 1 == names.size();
        // Only the last path row can be a leaf, when no subdirectory row follows to hang from it.
        const std::string_view mark = last && subdirs_.empty() ? kLeaf : kBranch;
        path_.push_back(
            {std::string(kIndentStep * level, ' ') + std::string(mark) + names[level], path});
    }
    focusItem(path_.size() - 1);
    itemsChanged();
    // False means the listing was cut short; the entries that fitted are still shown.
    return !subdirs_.tooMany;
}

std::string DirectoryTree::itemText(std::size_t item) const {
    if (item < path_.size()) {
        return path_[item].text;
    }
    // With "/usr/bin" shown, path_ has 3 rows, so item 3 is subdirs_[0], indented by 4.
    const std::size_t i = item - path_.size();
    const std::string_view mark = i + 1 == subdirs_.size() ? kLeaf : kMiddle;
    return std::string(kIndentStep * (path_.size() - 1), ' ') + std::string(mark) +
           std::string(subdirs_[i].name);
}

std::string DirectoryTree::entryPath(std::size_t item) const {
    if (item < path_.size()) {
        return path_[item].path;
    }
    return joinPath(directory_, subdirs_[item - path_.size()].name);
}

}  // namespace ui
