#include "os/directory_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace os {

namespace {

// Large enough that a directory of a hundred thousand names takes a dozen
// calls; small enough to cost nothing beside the names.
constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

// Whether the entry names a directory; a link counts as what it points to,
// and one that leads nowhere (or round in a loop) as a file.
bool isDirectory(int dirFd, unsigned char type, const char* name) {
    if (type == DT_DIR) {
        return true;
    }
    if (type != DT_LNK && type != DT_UNKNOWN) {
        return false;
    }
    struct stat st {};
    return fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool isDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

}  // namespace

DirectoryStream::DirectoryStream(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        error_ = ENOENT;
        return;
    }
    fd_ = openFile(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (!fd_) {
        error_ = errno;
        return;
    }
    buffer_ = std::make_unique<char[]>(kBufferSize);
}

DirectoryStream::~DirectoryStream() = default;

bool DirectoryStream::fill() {
    if (!fd_) {
        return false;
    }
    const ssize_t got = getdents64(fd_.get(), buffer_.get(), kBufferSize);
    if (got <= 0) {
        error_ = got < 0 ? errno : 0;
        fd_.reset();
        return false;
    }
    filled_ = static_cast<std::size_t>(got);
    at_ = 0;
    return true;
}

bool DirectoryStream::next(DirectoryItem& item) {
    for (;;) {
        if (at_ >= filled_ && !fill()) {
            return false;
        }
        // The record's fields are read where struct dirent64 places them.
        const char* record = buffer_.get() + at_;
        unsigned short length = 0;
        std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
        const auto type = static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]);
        const char* name = record + offsetof(struct dirent64, d_name);
        if (length == 0) {  // never given by the system; the rest cannot be walked
            error_ = EIO;
            fd_.reset();
            return false;
        }
        at_ += length;
        const std::string_view text(name);
        if (!isDotOrDotDot(text)) {
            item.name = text;
            item.directory = isDirectory(fd_.get(), type, name);
            return true;
        }
    }
}

}  // namespace os
