#include "os/directory_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace os {

namespace {

// Large enough that a directory of a hundred thousand names takes a dozen
// calls; small enough to cost nothing beside the names.
constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
// A directory this large is worth reading in parts (about 30 000 names).
constexpr off_t kSplitSize = off_t{1} << 20;
// ext4's positions in a hash-indexed directory are below this (its end of
// directory is kHashPositions - 1).
constexpr std::uint64_t kHashPositions = std::uint64_t{1} << 63;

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

// One record of a getdents64 buffer, its fields read where struct dirent64
// places them.
struct Record {
    std::size_t length = 0;
    std::uint64_t nextPosition = 0;  // d_off: where the record after it stands
    unsigned char type = DT_UNKNOWN;
    const char* name = nullptr;
};

Record recordAt(const char* record) {
    unsigned short length = 0;
    std::int64_t offset = 0;
    std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
    std::memcpy(&offset, record + offsetof(struct dirent64, d_off), sizeof offset);
    return {length, static_cast<std::uint64_t>(offset),
            static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]),
            record + offsetof(struct dirent64, d_name)};
}

// Whether the directory open on `fd` is one of ext4's hash-indexed ones and
// large enough to split.
bool splittable(int fd) {
    struct statfs fs {};
    struct stat st {};
    int flags = 0;
    return fstatfs(fd, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC && fstat(fd, &st) == 0 &&
           st.st_size >= kSplitSize && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & FS_INDEX_FL) != 0;
}

}  // namespace

std::vector<DirectoryRange> directoryParts(const std::string& path, unsigned parts) {
    const UniqueFd fd = path.find('\0') == std::string::npos
                            ? openFile(path.c_str(), O_RDONLY | O_DIRECTORY)
                            : UniqueFd();
    if (parts <= 1 || !fd || !splittable(fd.get())) {
        return {DirectoryRange{}};
    }
    std::vector<DirectoryRange> ranges;
    const std::uint64_t span = kHashPositions / parts;
    for (unsigned k = 0; k < parts; ++k) {
        ranges.push_back({k * span, k + 1 == parts ? DirectoryRange::kEnd : (k + 1) * span});
    }
    return ranges;
}

DirectoryStream::DirectoryStream(const std::string& path, DirectoryRange range)
    : path_(path), range_(range), nextPosition_(range.from) {
    if (path.find('\0') != std::string::npos) {
        error_ = ENOENT;
        return;
    }
    fd_ = openFile(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (!fd_ ||
        (range.from > 0 && lseek(fd_.get(), static_cast<off_t>(range.from), SEEK_SET) < 0)) {
        error_ = errno;
        fd_.reset();
        return;
    }
    struct stat st {};
    if (fstat(fd_.get(), &st) == 0 && st.st_size > 0) {
        bytes_ = static_cast<std::uint64_t>(st.st_size);
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
}

DirectoryStream::~DirectoryStream() = default;

void DirectoryStream::end() {
    fd_.reset();
    filled_ = 0;
    at_ = 0;
}

bool DirectoryStream::fill() {
    if (!fd_) {
        return false;
    }
    const ssize_t got = getdents64(fd_.get(), buffer_.get(), kBufferSize);
    if (got <= 0) {
        error_ = got < 0 ? errno : 0;
        end();
        return false;
    }
    filled_ = static_cast<std::size_t>(got);
    at_ = 0;
    return true;
}

bool DirectoryStream::beginsNextRange(std::string_view name) const {
    DirectoryStream next(path_, {range_.to, DirectoryRange::kEnd});
    DirectoryItem item;
    return next.next(item) && item.name == name;
}

bool DirectoryStream::next(DirectoryItem& item) {
    for (;;) {
        if (at_ >= filled_ && !fill()) {
            return false;
        }
        const Record record = recordAt(buffer_.get() + at_);
        if (record.length == 0) {  // never given by the system; the rest cannot be walked
            error_ = EIO;
            end();
            return false;
        }
        at_ += record.length;
        const bool first = !started_;
        const std::uint64_t position = nextPosition_;
        started_ = true;
        nextPosition_ = record.nextPosition;
        const std::string_view name(record.name);
        // The first record's own position is only known to be at least the
        // start; when the record after it already lies past the end, the
        // range may hold nothing and that record belong to the next range.
        const bool pastEnd = first ? range_.to != DirectoryRange::kEnd &&
                                         record.nextPosition >= range_.to && beginsNextRange(name)
                                   : position >= range_.to;
        if (pastEnd) {
            end();
            return false;
        }
        if (!isDotOrDotDot(name)) {
            item.name = name;
            item.directory = isDirectory(fd_.get(), record.type, record.name);
            return true;
        }
    }
}

}  // namespace os
