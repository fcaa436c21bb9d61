/*
 * Presents one directory listing as a list and turns typed characters into moves of the highlight.
 * read() puts a new listing in place, draw() has the rest of its sorting done after the frame, and
 * onFocusChanged carries the highlight to the outside. prefix_ and before_ grow and shrink
 * together, one saved highlight for each typed character. The saved values are indexes into the
 * current listing, so read() has to end the prefix.
 */
#include "ui/file_list.h"

#include <algorithm>

#include "ui/application.h"
#include "util/equal_no_case.h"
#include "util/utf8.h"

namespace ui {

namespace {

constexpr int kColumns = 2;

bool startsWith(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() && util::EqualNoCase(name.substr(0, prefix.size()), prefix);
}

char32_t lowerLetter(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

// Whether the prefix is one character typed once or again and again.
bool oneCharacterRepeated(std::u32string_view prefix) {
    return std::all_of(prefix.begin(), prefix.end(),
                       [&](char32_t c) { return lowerLetter(c) == lowerLetter(prefix.front()); });
}

std::string utf8Of(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) {
        out += util::utf8::encode(c);
    }
    return out;
}

}  // namespace

FileList::FileList(const Rect& bounds, ScrollBar* hScroll)
    : ListViewer(bounds, kColumns, hScroll, nullptr),
      listing_(std::make_shared<DirListing>()),
      clock_([] { return Clock::now(); }) {}

std::size_t FileList::pageSize() const {
    return static_cast<std::size_t>(std::max(height(), 1)) * kColumns;
}

bool FileList::read(const std::string& directory, std::string_view wildcard) {
    auto listing = std::make_shared<DirListing>(readDirectory(directory, wildcard, budget_));
    // The same directory read again keeps its highlighted entry, if it is still there.
    const std::optional<DirEntry> before = directory == directory_ ? focusedEntry() : std::nullopt;
    // Copied out before the old listing is let go.
    const std::string keep = before ? std::string(before->name) : std::string();
    directory_ = directory;
    endPrefix();
    // Back to the first entry without telling of the old list's items.
    listing_ = std::make_shared<DirListing>();
    focusItem(0);
    listing_ = std::move(listing);
    // A list shown from the top needs just its first page in order for the next frame; a kept
    // entry may stand anywhere, so the shortcut does not apply to it.
    if (keep.empty()) {
        listing_->sortFirst(pageSize());
    }
    itemsChanged();
    if (!keep.empty()) {
        focusName(keep);
    }
    return !listing_->tooMany;
}

bool FileList::holds(std::string_view name) const {
    return listing_->find(name) < listing_->size();
}

bool FileList::focusName(std::string_view name) {
    const std::size_t i = listing_->find(name);
    if (i >= listing_->size()) {
        return false;
    }
    focusItem(i);
    return true;
}

void FileList::focusPlaceOf(std::string_view fileName) {
    focusItem(listing_->placeOf(DirEntry{fileName, false}));
}

std::string FileList::itemText(std::size_t item) const {
    const DirEntry e = entry(item);
    return e.directory && e.name != ".." ? std::string(e.name) + "/" : std::string(e.name);
}

std::optional<DirEntry> FileList::focusedEntry() const {
    if (listing_->empty()) {
        return std::nullopt;
    }
    return entry(focusedItem());
}

void FileList::draw(Canvas& canvas) const {
    ListViewer::draw(canvas);
    if (listing_->sorted()) {
        return;
    }
    if (Application* app = application()) {
        // The work holds a weak reference to the listing and none to this view: if read() has put
        // another listing in place by then, the old one is gone and nothing is done.
        app->afterFrame([listing = std::weak_ptr<DirListing>(listing_)] {
            if (const auto l = listing.lock()) {
                l->sortAll();
            }
        });
    }
}

// ---- type-ahead ----

std::size_t FileList::search(std::string_view prefix, std::size_t from) const {
    const std::size_t n = count();
    for (std::size_t step = 0; step < n; ++step) {
        // The start may be one past the end: with 10 entries and from = 10 the search begins at 0.
        // An empty list never gets here, so n is not 0.
        const std::size_t i = (from + step) % n;
        if (startsWith(entry(i).name, prefix)) {
            return i;
        }
    }
    return n;
}

void FileList::endPrefix() {
    prefix_.clear();
    before_.clear();
}

void FileList::extendPrefix(char32_t ch) {
    // Saved even when nothing will match, so that Backspace takes back one character and one
    // highlight together.
    before_.push_back(focusedItem());
    prefix_ += ch;
    if (count() == 0) {
        return;
    }
    const bool step = oneCharacterRepeated(prefix_);
    const std::string wanted = utf8Of(step ? prefix_.substr(0, 1) : prefix_);
    // "a" and "aa" both look for "a" from the entry after the highlight; "ab" looks from the
    // highlighted entry itself, which stays if it still matches.
    const std::size_t found = search(wanted, focusedItem() + (step ? 1 : 0));
    if (found < count()) {
        focusItem(found);
    }
}

void FileList::shortenPrefix() {
    prefix_.pop_back();
    focusItem(before_.back());
    before_.pop_back();
}

bool FileList::typeAhead(const Event& event) {
    const Clock::time_point now = clock_();
    // Checked first, so that Backspace after a pause finds no prefix and is passed on.
    if (!prefix_.empty() && now - lastTyped_ >= kTypingPause) {
        endPrefix();
    }
    const char32_t ch = event.typed();
    if (event.keyCode == kb::kBack && ch == 0) {
        if (prefix_.empty()) {
            return false;
        }
        lastTyped_ = now;
        shortenPrefix();
        return true;
    }
    // A blank can continue a prefix, as in "my file", but not start one. A key that types nothing
    // gives 0 and is refused here too.
    if (ch < U' ' || ch == 0x7F || (ch == U' ' && prefix_.empty())) {
        return false;
    }
    lastTyped_ = now;
    extendPrefix(ch);
    return true;
}

void FileList::handleEvent(Event& event) {
    // A typed character searches the list; it is the list's own key, never
    // a hot letter of the dialog's buttons.
    if (event.type == EventType::KeyDown && focused()) {
        if (typeAhead(event)) {
            event.clear();
            return;
        }
        endPrefix();
    }
    if (event.isMouse()) {
        endPrefix();
    }
    // Noted beforehand, since ListViewer may change the event. A click on the entry already
    // highlighted moves nothing, so it is reported separately.
    const bool click = event.type == EventType::MouseDown;
    ListViewer::handleEvent(event);
    if (click) {
        tellEntry();
    }
}

void FileList::focusChanged(bool on) {
    endPrefix();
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
