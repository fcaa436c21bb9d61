#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/directory_reader.h"
#include "ui/list_viewer.h"

namespace ui {

// The file list of the standard file dialog, in two columns: the matching
// files, the subdirectories (shown as "docs/") and "..". A double click or
// Enter chooses the entry; choosing sends chooseCommand(). onFocusChanged
// hears of every move, of a click on an entry and of the list taking the
// focus, so that whoever shows the entry always shows the highlighted one.
//
// Typing finds a name by its beginning: the characters typed one after the
// other build a prefix, and the highlight goes to the first entry from
// itself on that starts with it (letters a to z compared without case).
// The first character, or one letter typed again and again, steps to the
// next entry starting with it. Backspace takes the last character back and
// the highlight with it; any other key, a click, or a pause of a second
// before the next character starts a new prefix. A prefix that no entry
// starts with leaves the highlight where it is.
//
// A new directory shows its first page as soon as it is read: the rest of
// its order is made right after that frame is on the screen.
class FileList : public ListViewer {
  public:
    using Clock = std::chrono::steady_clock;
    // The pause after which the next character starts a new prefix.
    static constexpr Clock::duration kTypingPause = std::chrono::seconds(1);

    FileList(const Rect& bounds, ScrollBar* hScroll);

    // Lists `directory` (absolute, normalised) from its first entry, or,
    // when it is the directory listed already, from the entry highlighted
    // before if that is still there. False when it held more entries than
    // the memory budget takes (what fitted is listed).
    bool read(const std::string& directory, std::string_view wildcard);
    const std::string& directory() const { return directory_; }

    // The most memory a listing takes; tests lower it.
    void setMemoryBudget(std::size_t bytes) { budget_ = bytes; }
    // Where the time of a typed character comes from; tests set their own.
    void setClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

    std::size_t count() const override { return listing_->size(); }
    std::string itemText(std::size_t item) const override;
    DirEntry entry(std::size_t item) const { return (*listing_)[item]; }
    // The focused entry; nothing when the list is empty.
    std::optional<DirEntry> focusedEntry() const;
    // Whether an entry of that name is listed.
    bool holds(std::string_view name) const;
    // Moves the highlight to the entry of that name; false when there is none.
    bool focusName(std::string_view name);
    // Moves the highlight to where a file of that name stands or would stand
    // (the entry after it), the last entry when it would stand last.
    void focusPlaceOf(std::string_view fileName);
    // Whether the whole list is in order (else only its first page is).
    bool inOrder() const { return listing_->sorted(); }

    void handleEvent(Event& event) override;
    // Taking the focus tells of the highlighted entry, as a click does.
    void focusChanged(bool on) override;
    // A list shown before its order is complete has the application finish
    // it right after the frame.
    void draw(Canvas& canvas) const override;

  private:
    void tellEntry();
    std::size_t pageSize() const;
    // Type-ahead: true when the key was taken as part of a prefix.
    bool typeAhead(const Event& event);
    void extendPrefix(char32_t ch);
    void shortenPrefix();
    void endPrefix();
    // The first entry from `from` on (wrapping) whose name starts with
    // `prefix`; count() when there is none.
    std::size_t search(std::string_view prefix, std::size_t from) const;

    std::shared_ptr<DirListing> listing_;  // shared with the work after the frame
    std::string directory_;
    std::size_t budget_ = kListingBudget;
    std::function<Clock::time_point()> clock_;
    std::u32string prefix_;
    std::vector<std::size_t> before_;  // the highlight before each character of the prefix
    Clock::time_point lastTyped_{};
};

}  // namespace ui
