#include "ui/file_list.h"

namespace ui {

namespace {

constexpr int kColumns = 2;

}  // namespace

FileList::FileList(const Rect& bounds, ScrollBar* hScroll)
    : ListViewer(bounds, kColumns, hScroll, nullptr) {}

bool FileList::read(const std::string& directory, std::string_view wildcard) {
    DirListing listing = readDirectory(directory, wildcard, capacity_);
    // The same directory read again keeps its highlighted entry, if it is still there.
    const DirEntry* before = directory == directory_ ? focusedEntry() : nullptr;
    const std::string keep = before != nullptr ? before->name : std::string();
    directory_ = directory;
    // Back to the first entry without telling of the old list's items.
    entries_.clear();
    focusItem(0);
    entries_ = std::move(listing.entries);
    itemsChanged();
    if (!keep.empty()) {
        focusItem(indexOf(keep));
    }
    return !listing.tooMany;
}

std::size_t FileList::indexOf(const std::string& name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) {
            return i;
        }
    }
    return 0;
}

bool FileList::focusName(const std::string& name) {
    const std::size_t i = indexOf(name);
    if (i >= entries_.size() || entries_[i].name != name) {
        return false;
    }
    focusItem(i);
    return true;
}

std::string FileList::itemText(std::size_t item) const {
    const DirEntry& e = entries_[item];
    return e.directory && e.name != ".." ? e.name + "/" : e.name;
}

const DirEntry* FileList::focusedEntry() const {
    return entries_.empty() ? nullptr : &entries_[focusedItem()];
}

bool FileList::jumpTo(char32_t letter) {
    const auto lower = [](char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; };
    const std::size_t n = entries_.size();
    for (std::size_t step = 1; step <= n; ++step) {
        const std::size_t i = (focusedItem() + step) % n;
        const std::string& name = entries_[i].name;
        if (!name.empty() && lower(static_cast<unsigned char>(name[0])) == lower(letter)) {
            focusItem(i);
            return true;
        }
    }
    return false;
}

void FileList::handleEvent(Event& event) {
    // A typed letter moves to the next entry that starts with it; it is the
    // list's own key, never a hot letter of the dialog's buttons.
    if (event.type == EventType::KeyDown && focused()) {
        const char32_t ch = event.typed();
        if (ch > U' ' && ch < 0x7F) {
            jumpTo(ch);
            event.clear();
            return;
        }
    }
    const bool click = event.type == EventType::MouseDown;
    ListViewer::handleEvent(event);
    if (click) {
        tellEntry();
    }
}

void FileList::focusChanged(bool on) {
    if (on) {
        tellEntry();
    }
}

void FileList::tellEntry() {
    if (count() > 0 && onFocusChanged) {
        onFocusChanged(focusedItem());
    }
}

}  // namespace ui
