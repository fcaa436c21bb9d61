#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "os/page_array.h"

// Reading a directory for the standard dialogs: the names come as the file
// system holds them, byte for byte; hidden names (starting with ".") are
// left out, as ls does.

namespace ui {

// One entry of a listing. The name points into the listing that gave it.
struct DirEntry {
    std::string_view name;
    bool directory = false;  // also a symbolic link to a directory, and ".."
};

// The memory a listing may take unless its reader is told otherwise.
inline constexpr std::size_t kListingBudget = std::size_t{1} << 30;
// What a dialog says when a listing passed its budget.
inline constexpr std::string_view kTooManyFilesText = "Too many files.";

// A directory's entries in the order the dialogs list them: the files, then
// the subdirectories, then "..", each group sorted by name (byte order).
// The names live in one block, each entry adds a slot of 16 bytes.
//
// Sorting may stop after the first entries, the ones a list shows first
// (sortFirst); looking at any entry past them, or finding one, finishes it.
class DirListing {
  public:
    // The memory one entry takes, for a name of `length` bytes.
    static std::size_t entryCost(std::size_t length);

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    // Entry `i` in the listed order.
    DirEntry operator[](std::size_t i) const;
    // The memory the entries take.
    std::size_t bytes() const;

    // Puts the first `count` entries in their final order, and no more.
    void sortFirst(std::size_t count);
    // Finishes the order.
    void sortAll() const;
    bool sorted() const { return sorted_ >= slots_.size(); }

    // The index of the entry of that name, or size() when there is none.
    std::size_t find(std::string_view name) const;
    // The index of the first entry that `entry` would not stand after: its
    // own index when it is listed, else that of its neighbour below.
    std::size_t placeOf(const DirEntry& entry) const;

    // Maps room for about `entries` entries with `nameBytes` bytes of names,
    // so that growing to that size moves nothing (a hint: it may pass it).
    void reserve(std::size_t entries, std::size_t nameBytes);
    // Adds an entry at the end, order to be made; false when memory is refused.
    bool add(std::string_view name, bool directory);
    bool addParent();
    // Moves the entries of `part` to the end of this listing (a listing read
    // in parts becomes one); what holds too many or failed stays so.
    void takeFrom(DirListing& part);

    bool tooMany = false;  // the directory held more than the budget took
    int error = 0;         // errno when the directory could not be read (wholly)

  private:
    enum class Group : std::uint8_t { File, Directory, Parent };
    struct Slot {
        std::uint64_t offset;
        std::uint16_t length;
        Group group;
    };
    struct Order;
    bool addSlot(std::string_view name, Group group);
    std::size_t lowerBound(Group group, std::string_view name) const;

    os::PageArray<char> names_;  // each name ended by a NUL
    mutable os::PageArray<Slot> slots_;
    mutable std::size_t sorted_ = 0;  // the first entries in their final order
};

// "*.*" matches every name; any other pattern matches as fnmatch does.
bool matchesWildcard(std::string_view name, std::string_view wildcard);

// The files of `directory` that match `wildcard`, then every subdirectory,
// then, below the root, the parent entry "..". Entries are taken while they
// fit into `budget` bytes (".." always has its room); what fitted is kept.
DirListing readDirectory(const std::string& directory, std::string_view wildcard,
                         std::size_t budget = kListingBudget);

// The subdirectories of `directory`, within `budget` bytes.
DirListing readSubdirectories(const std::string& directory, std::size_t budget = kListingBudget);

}  // namespace ui
