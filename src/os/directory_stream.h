#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "os/unique_fd.h"

// Reading a directory whole and quickly: each getdents64 call fills a large
// buffer with many entries, and every name is handed out where the system
// put it, without a copy. "." and ".." are left out; the names come in the
// order the file system keeps them.

namespace os {

struct DirectoryItem {
    std::string_view name;   // ended by a NUL; valid until the next call of next()
    bool directory = false;  // a symbolic link counts as what it points to
};

class DirectoryStream {
  public:
    // Opens `path`; a failure shows in error() and next() gives nothing.
    explicit DirectoryStream(const std::string& path);
    ~DirectoryStream();
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;

    // The next entry; false at the end of the directory or on an error.
    bool next(DirectoryItem& item);
    // errno of opening or reading; 0 while all is well.
    int error() const { return error_; }

  private:
    bool fill();

    UniqueFd fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t at_ = 0;
    int error_ = 0;
};

}  // namespace os
