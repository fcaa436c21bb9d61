#include "ui/directory_reader.h"

#include <fnmatch.h>

#include <algorithm>
#include <limits>

#include "os/directory_stream.h"

namespace ui {

namespace {

constexpr std::string_view kEveryFile = "*.*";
constexpr std::string_view kParentName = "..";

// A wildcard made ready for many names: fnmatch wants its pattern ended by
// a NUL, and the names of a directory stream are.
class Wildcard {
  public:
    explicit Wildcard(std::string_view wildcard)
        : every_(wildcard == kEveryFile), pattern_(wildcard) {}
    bool matches(const char* name) const {
        return every_ || fnmatch(pattern_.c_str(), name, 0) == 0;
    }

  private:
    bool every_;
    std::string pattern_;
};

bool isHidden(std::string_view name) {
    return name.front() == '.';
}

// Calls take(item) for each entry not hidden until it returns false; the
// error of opening or reading goes to the listing.
template <class Take>
void scan(const std::string& directory, DirListing& listing, Take take) {
    os::DirectoryStream stream(directory);
    os::DirectoryItem item;
    while (stream.next(item)) {
        if (!isHidden(item.name) && !take(item)) {
            break;
        }
    }
    listing.error = stream.error();
}

// Adds the entry when it fits into `budget`; false, marking the listing as
// holding too many, when it does not.
bool addWithin(DirListing& listing, const os::DirectoryItem& item, std::size_t budget) {
    const std::size_t cost = DirListing::entryCost(item.name.size());
    if (cost > budget || listing.bytes() > budget - cost ||
        !listing.add(item.name, item.directory)) {
        listing.tooMany = true;
        return false;
    }
    return true;
}

}  // namespace

// ---- the listing ----

// Files before subdirectories before "..", then by name.
struct DirListing::Order {
    const char* names;
    bool operator()(const Slot& a, const Slot& b) const {
        if (a.group != b.group) {
            return a.group < b.group;
        }
        return name(a) < name(b);
    }
    std::string_view name(const Slot& s) const { return {names + s.offset, s.length}; }
};

std::size_t DirListing::entryCost(std::size_t length) {
    static_assert(sizeof(Slot) == 16, "an entry takes its name, a NUL and 16 bytes");
    return sizeof(Slot) + length + 1;
}

std::size_t DirListing::bytes() const {
    return slots_.size() * sizeof(Slot) + names_.size();
}

DirEntry DirListing::operator[](std::size_t i) const {
    if (i >= sorted_) {
        sortAll();
    }
    const Slot& slot = slots_[i];
    return {Order{names_.data()}.name(slot), slot.group != Group::File};
}

bool DirListing::addSlot(std::string_view name, Group group) {
    if (name.size() > std::numeric_limits<std::uint16_t>::max() ||
        !names_.makeRoom(name.size() + 1) || !slots_.makeRoom(1)) {
        return false;
    }
    const Slot slot{names_.size(), static_cast<std::uint16_t>(name.size()), group};
    const char end = '\0';
    names_.append(name.data(), name.size());
    names_.append(&end, 1);
    slots_.push(slot);
    sorted_ = 0;
    return true;
}

bool DirListing::add(std::string_view name, bool directory) {
    return addSlot(name, directory ? Group::Directory : Group::File);
}

bool DirListing::addParent() {
    return addSlot(kParentName, Group::Parent);
}

void DirListing::sortFirst(std::size_t count) {
    if (count >= slots_.size()) {
        sortAll();
        return;
    }
    if (count <= sorted_) {
        return;
    }
    std::partial_sort(slots_.begin(), slots_.begin() + count, slots_.end(), Order{names_.data()});
    sorted_ = count;
}

void DirListing::sortAll() const {
    if (sorted()) {
        return;
    }
    // The entries in order already are the smallest: the rest follows them.
    std::sort(slots_.begin() + sorted_, slots_.end(), Order{names_.data()});
    sorted_ = slots_.size();
}

std::size_t DirListing::lowerBound(Group group, std::string_view name) const {
    sortAll();
    const Order order{names_.data()};
    const Slot* at = std::lower_bound(
        slots_.begin(), slots_.end(), std::pair(group, name),
        [&order](const Slot& s, const std::pair<Group, std::string_view>& key) {
            return s.group != key.first ? s.group < key.first : order.name(s) < key.second;
        });
    return static_cast<std::size_t>(at - slots_.begin());
}

std::size_t DirListing::find(std::string_view name) const {
    for (const Group group : {Group::File, Group::Directory, Group::Parent}) {
        if (group == Group::Parent && name != kParentName) {
            continue;
        }
        const std::size_t i = lowerBound(group, name);
        if (i < slots_.size() && slots_[i].group == group &&
            Order{names_.data()}.name(slots_[i]) == name) {
            return i;
        }
    }
    return slots_.size();
}

std::size_t DirListing::placeOf(const DirEntry& entry) const {
    const Group group = entry.name == kParentName ? Group::Parent
                        : entry.directory         ? Group::Directory
                                                  : Group::File;
    return lowerBound(group, entry.name);
}

// ---- reading ----

bool matchesWildcard(std::string_view name, std::string_view wildcard) {
    const std::string text(name);
    return Wildcard(wildcard).matches(text.c_str());
}

DirListing readDirectory(const std::string& directory, std::string_view wildcard,
                         std::size_t budget) {
    DirListing listing;
    const bool belowRoot = directory != "/";
    const std::size_t parentCost = belowRoot ? DirListing::entryCost(kParentName.size()) : 0;
    const std::size_t room = budget > parentCost ? budget - parentCost : 0;
    const Wildcard pattern(wildcard);
    scan(directory, listing, [&](const os::DirectoryItem& item) {
        if (!item.directory && !pattern.matches(item.name.data())) {
            return true;
        }
        return addWithin(listing, item, room);
    });
    if (belowRoot && !listing.addParent()) {
        listing.tooMany = true;
    }
    return listing;
}

DirListing readSubdirectories(const std::string& directory, std::size_t budget) {
    DirListing listing;
    scan(directory, listing, [&](const os::DirectoryItem& item) {
        return !item.directory || addWithin(listing, item, budget);
    });
    return listing;
}

}  // namespace ui
