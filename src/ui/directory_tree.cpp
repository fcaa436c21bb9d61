#include "ui/directory_tree.h"

#include "ui/directory_reader.h"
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

void DirectoryTree::show(const std::string& directory) {
    directory_ = directory;
    const std::vector<std::string> names = pathNames(directory);
    const std::vector<DirEntry> subdirs = readSubdirectories(directory).entries;

    entries_.clear();
    focusItem(0);
    entries_.push_back({std::string(kRoot), std::string(kRoot)});
    std::string path;
    for (std::size_t level = 0; level < names.size(); ++level) {
        path += "/" + names[level];
        const bool last = level + 1 == names.size();
        const std::string_view mark = last && subdirs.empty() ? kLeaf : kBranch;
        entries_.push_back(
            {std::string(kIndentStep * level, ' ') + std::string(mark) + names[level], path});
    }
    const std::size_t own = entries_.size() - 1;
    const std::string indent(kIndentStep * names.size(), ' ');
    for (std::size_t i = 0; i < subdirs.size(); ++i) {
        const std::string_view mark = i + 1 == subdirs.size() ? kLeaf : kMiddle;
        entries_.push_back(
            {indent + std::string(mark) + subdirs[i].name, joinPath(directory, subdirs[i].name)});
    }
    focusItem(own);
    itemsChanged();
}

}  // namespace ui
