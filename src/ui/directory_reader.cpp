#include "ui/directory_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace ui {

namespace {

constexpr std::string_view kEveryFile = "*.*";
constexpr std::string_view kParentName = "..";

// Whether the entry names a directory; a link counts as what it points to,
// and one that leads nowhere (or round in a loop) as a file.
bool isDirectory(int dirFd, const dirent& entry) {
    if (entry.d_type == DT_DIR) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat st {};
    return fstatat(dirFd, entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool byName(const DirEntry& a, const DirEntry& b) {
    return a.name < b.name;
}

// Calls take(name, isDirectory) for each entry not hidden until it returns
// false; the error of opening or reading goes to the listing.
template <class Take>
void scan(const std::string& directory, DirListing& listing, Take take) {
    DIR* dir = directory.find('\0') == std::string::npos ? opendir(directory.c_str()) : nullptr;
    if (dir == nullptr) {
        listing.error = directory.find('\0') == std::string::npos ? errno : ENOENT;
        return;
    }
    const int fd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            listing.error = errno;
            break;
        }
        if (entry->d_name[0] == '.') {
            continue;
        }
        if (!take(entry->d_name, isDirectory(fd, *entry))) {
            break;
        }
    }
    closedir(dir);
}

}  // namespace

bool matchesWildcard(std::string_view name, std::string_view wildcard) {
    if (wildcard == kEveryFile) {
        return true;
    }
    const std::string pattern(wildcard);
    const std::string text(name);
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

DirListing readDirectory(const std::string& directory, std::string_view wildcard,
                         std::size_t capacity) {
    DirListing listing;
    const bool belowRoot = directory != "/";
    const std::size_t room = capacity - (belowRoot && capacity > 0 ? 1 : 0);
    std::vector<DirEntry> files;
    std::vector<DirEntry> dirs;
    scan(directory, listing, [&](const char* name, bool isDir) {
        if (!isDir && !matchesWildcard(name, wildcard)) {
            return true;
        }
        if (files.size() + dirs.size() >= room) {
            listing.tooMany = true;
            return false;
        }
        (isDir ? dirs : files).push_back(DirEntry{name, isDir});
        return true;
    });
    std::sort(files.begin(), files.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    listing.entries = std::move(files);
    listing.entries.reserve(listing.entries.size() + dirs.size() + 1);
    std::move(dirs.begin(), dirs.end(), std::back_inserter(listing.entries));
    if (belowRoot && capacity > 0) {
        listing.entries.push_back(DirEntry{std::string(kParentName), true});
    }
    return listing;
}

DirListing readSubdirectories(const std::string& directory, std::size_t capacity) {
    DirListing listing;
    scan(directory, listing, [&](const char* name, bool isDir) {
        if (!isDir) {
            return true;
        }
        if (listing.entries.size() >= capacity) {
            listing.tooMany = true;
            return false;
        }
        listing.entries.push_back(DirEntry{name, true});
        return true;
    });
    std::sort(listing.entries.begin(), listing.entries.end(), byName);
    return listing;
}

}  // namespace ui
