#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/unique_fd.h"

// Reading a directory whole and quickly: each getdents64 call fills a large
// buffer with many entries, and every name is handed out where the system
// put it, without a copy. "." and ".." are left out; the names come in the
// order the file system keeps them.
//
// A large hash-indexed directory (ext4's) can be read in parts at once: its
// positions are hashes of the names, spread evenly, and a stream can start
// at any of them. directoryParts() splits such a directory into ranges of
// positions; one stream per range, each on its own thread, then gives every
// entry exactly once.

namespace os {

struct DirectoryItem {
    std::string_view name;   // ended by a NUL; valid until the next call of next()
    bool directory = false;  // a symbolic link counts as what it points to
};

// The entries whose positions lie in [from, to).
struct DirectoryRange {
    static constexpr std::uint64_t kEnd = UINT64_MAX;
    std::uint64_t from = 0;
    std::uint64_t to = kEnd;
};

// The ranges in which to read `path`, at most `parts` of them: several for a
// large hash-indexed directory, else one, the whole directory.
std::vector<DirectoryRange> directoryParts(const std::string& path, unsigned parts);

class DirectoryStream {
  public:
    // Opens `path` at the start of `range`; a failure shows in error() and
    // next() gives nothing.
    explicit DirectoryStream(const std::string& path, DirectoryRange range = {});
    ~DirectoryStream();
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    // The next entry; false at the end of the range or on an error.
    bool next(DirectoryItem& item);
    // errno of opening or reading; 0 while all is well.
    int error() const { return error_; }
    // The directory's size as the file system gives it (for most, about
    // the bytes its entries take); 0 when unknown.
    std::uint64_t directoryBytes() const { return bytes_; }

  private:
    bool fill();
    void end();
    // Whether `name` is the first entry at or after the range's end, so
    // that the next range gives it.
    bool beginsNextRange(std::string_view name) const;

    std::string path_;
    DirectoryRange range_;
    UniqueFd fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    // The position of the next record; unknown for the first one after a
    // start inside the directory, known to be at least range_.from.
    std::uint64_t nextPosition_ = 0;
    bool started_ = false;
    int error_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace os
