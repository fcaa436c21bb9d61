#include "ui/file_list.h"

namespace ui {

namespace {

constexpr int columns = 2;

}  // namespace

FileList::FileList(const Rect& bounds, ScrollBar* hScroll)
    : ListViewer(bounds, columns, hScroll, nullptr) {}

bool FileList::read(const std::string& directory, std::string_view wildcard) {
    DirListing listing = readDirectory(directory, wildcard, capacity_);
    directory_ = directory;
    // Back to the first entry without telling of the old list's items.
    entries_.clear();
    focusItem(0);
    entries_ = std::move(listing.entries);
    itemsChanged();
    return !listing.tooMany;
}

std::string FileList::itemText(std::size_t item) const {
    const DirEntry& e = entries_[item];
    return e.directory && e.name != ".." ? e.name + "/" : e.name;
}

const DirEntry* FileList::focusedEntry() const {
    return entries_.empty() ? nullptr : &entries_[focusedItem()];
}

void FileList::handleEvent(Event& event) {
    if (event.isKey(kb::Enter) && focused()) {
        const DirEntry* e = focusedEntry();
        if (e == nullptr || !e->directory)
            return;
    }
    const bool click = event.type == EventType::MouseDown;
    ListViewer::handleEvent(event);
    if (click)
        tellEntry();
}

void FileList::focusChanged(bool on) {
    if (on)
        tellEntry();
}

void FileList::tellEntry() {
    if (count() > 0 && onFocusChanged)
        onFocusChanged(focusedItem());
}

}  // namespace ui
