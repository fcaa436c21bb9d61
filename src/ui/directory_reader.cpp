#include "ui/directory_reader.h"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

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

// The budget of a listing read in parts at once: what the parts took
// together. Each part takes it in pieces, so that the parts do not contend
// for it at every entry.
class SharedBudget {
  public:
    explicit SharedBudget(std::size_t budget) : total_(budget), left_(budget) {}
    std::size_t total() const { return total_; }
    // Takes up to `wanted` bytes; what it took.
    std::size_t takeUpTo(std::size_t wanted) {
        std::size_t left = left_.load(std::memory_order_relaxed);
        std::size_t taken = 0;
        do {
            taken = std::min(left, wanted);
        } while (!left_.compare_exchange_weak(left, left - taken, std::memory_order_relaxed));
        return taken;
    }
    void giveBack(std::size_t bytes) { left_.fetch_add(bytes, std::memory_order_relaxed); }

  private:
    std::size_t total_;
    std::atomic<std::size_t> left_;
};

// One part's share of the budget.
class PartBudget {
  public:
    explicit PartBudget(SharedBudget& shared) : shared_(shared) {}
    ~PartBudget() { shared_.giveBack(held_); }
    PartBudget(const PartBudget&) = delete;
    PartBudget& operator=(const PartBudget&) = delete;

    // Takes `cost` when the budget still holds it.
    bool take(std::size_t cost) {
        if (held_ < cost) {
            constexpr std::size_t kPiece = std::size_t{64} * 1024;
            held_ += shared_.takeUpTo(std::max(kPiece, cost - held_));
            if (held_ < cost) {
                return false;
            }
        }
        held_ -= cost;
        return true;
    }

  private:
    SharedBudget& shared_;
    std::size_t held_ = 0;
};

// Adds each entry that `keep` accepts, not hidden, while the budget takes
// it; what did not fit marks the listing as holding too many.
template <class Keep>
void readPart(const std::string& directory, os::DirectoryRange range, std::size_t parts,
              SharedBudget& budget, const Keep& keep, DirListing& part) {
    os::DirectoryStream stream(directory, range);
    // Every entry takes a record of at least 12 bytes in the directory, its
    // name among them: room for that many, spread over the parts, twice
    // over, within the budget.
    const std::uint64_t bytes =
        std::min<std::uint64_t>(stream.directoryBytes() / parts * 2, budget.total());
    part.reserve(static_cast<std::size_t>(bytes / 12), static_cast<std::size_t>(bytes));
    os::DirectoryItem item;
    PartBudget share(budget);
    while (stream.next(item)) {
        if (isHidden(item.name) || !keep(item)) {
            continue;
        }
        if (!share.take(DirListing::entryCost(item.name.size())) ||
            !part.add(item.name, item.directory)) {
            part.tooMany = true;
            break;
        }
    }
    part.error = stream.error();
}

// The parts of a directory to read at once: one per processor, at most eight.
unsigned partsToRead() {
    constexpr unsigned kMostParts = 8;
    return std::clamp(std::thread::hardware_concurrency(), 1U, kMostParts);
}

// Reads `directory` into `listing`: a large hash-indexed directory in parts
// on threads of their own (each is joined before this returns), any other
// in one.
template <class Keep>
void scan(const std::string& directory, std::size_t budget, const Keep& keep, DirListing& listing) {
    SharedBudget shared(budget);
    const std::vector<os::DirectoryRange> ranges = os::directoryParts(directory, partsToRead());
    if (ranges.size() == 1) {
        readPart(directory, ranges[0], 1, shared, keep, listing);
        return;
    }
    std::vector<DirListing> parts(ranges.size());
    const auto read = [&](std::size_t k) noexcept {
        try {
            readPart(directory, ranges[k], ranges.size(), shared, keep, parts[k]);
        } catch (const std::bad_alloc&) {
            parts[k].tooMany = true;
        }
    };
    {
        std::vector<std::jthread> readers;
        readers.reserve(ranges.size());
        for (std::size_t k = 1; k < ranges.size(); ++k) {
            try {
                readers.emplace_back(read, k);
            } catch (const std::system_error&) {
                read(k);  // no thread to spare: this one reads it
            }
        }
        read(0);
    }
    listing = std::move(parts[0]);
    for (std::size_t k = 1; k < parts.size(); ++k) {
        listing.takeFrom(parts[k]);
    }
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

void DirListing::reserve(std::size_t entries, std::size_t nameBytes) {
    (void)slots_.reserve(entries);
    (void)names_.reserve(nameBytes);
}

void DirListing::takeFrom(DirListing& part) {
    const std::uint64_t base = names_.size();
    if (!names_.append(part.names_.data(), part.names_.size()) ||
        !slots_.makeRoom(part.slots_.size())) {
        tooMany = true;
        return;
    }
    for (Slot slot : part.slots_) {
        slot.offset += base;
        slots_.push(slot);
    }
    tooMany = tooMany || part.tooMany;
    error = error != 0 ? error : part.error;
    sorted_ = 0;
    part = DirListing();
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
    const auto matching = [&pattern](const os::DirectoryItem& item) {
        return item.directory || pattern.matches(item.name.data());
    };
    scan(directory, room, matching, listing);
    if (belowRoot && !listing.addParent()) {
        listing.tooMany = true;
    }
    return listing;
}

DirListing readSubdirectories(const std::string& directory, std::size_t budget) {
    DirListing listing;
    const auto subdirectory = [](const os::DirectoryItem& item) { return item.directory; };
    scan(directory, budget, subdirectory, listing);
    return listing;
}

}  // namespace ui
