#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reading a directory for the standard dialogs: the names come as the file
// system holds them, byte for byte; hidden names (starting with ".") are
// left out, as ls does.

namespace ui {

struct DirEntry {
    std::string name;
    bool directory = false;  // also a symbolic link to a directory
};

struct DirListing {
    std::vector<DirEntry> entries;
    bool tooMany = false;  // the directory held more than the capacity
    int error = 0;         // errno when the directory could not be read
};

// The most entries a list of the dialogs holds.
inline constexpr std::size_t kMaxListEntries = 1'000'000;

// "*.*" matches every name; any other pattern matches as fnmatch does.
bool matchesWildcard(std::string_view name, std::string_view wildcard);

// The files of `directory` that match `wildcard`, then every subdirectory,
// then, below the root, the parent entry "..": each group sorted by name.
// At most `capacity` entries, ".." among them; what fitted is kept.
DirListing readDirectory(const std::string& directory, std::string_view wildcard,
                         std::size_t capacity = kMaxListEntries);

// The subdirectories of `directory`, sorted by name.
DirListing readSubdirectories(const std::string& directory, std::size_t capacity = kMaxListEntries);

}  // namespace ui
