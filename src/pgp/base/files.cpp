/*
 * Reads files whole or in part under size limits, takes path names apart, and overwrites files
 * before removing them. Reads by path pass through openRegular(), which lets only regular files
 * by, and then through readAllFrom() or, for a part, pread(). Standard input skips that check and
 * has only the byte limit. Reasons for failed system calls are taken from errno, so
 * failureReason() must run before another call changes it.
 */
#include "pgp/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/write_all.h"

namespace pgp {

std::string failureReason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

mode_t currentUmask() {
    // The mask can only be read by setting one, so the old value is put back at once. It belongs
    // to the whole process: in between, 022 applies to other threads too.
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

namespace {

std::string mebibytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// A regular file open for reading, and its status.
struct OpenedFile {
    os::UniqueFd fd;
    struct stat st {};
};

// `path` opened for reading when it is a regular file. Opening does not wait
// (a FIFO would wait for a writer) and takes no terminal; a device, FIFO or
// socket, also behind a symbolic link, is refused. `name` names it in the
// reason.
util::Result<OpenedFile> openRegular(const std::string& path, const std::string& name) {
    OpenedFile file;
    file.fd = os::openFile(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file.fd) {
        return util::Failure{failureReason(name)};
    }
    const int fd = file.fd.get();
    if (::fstat(fd, &file.st) != 0 || !S_ISREG(file.st.st_mode)) {
        return util::Failure{S_ISDIR(file.st.st_mode)
                                 ? name + ": is a directory"
                                 : name +
                                       ": is not a regular file (a device, pipe or socket);"
                                       " it was not read"};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

// Everything `fd` holds, up to `limit` bytes; more than that is refused.
// `expected` bytes are made room for at once (the file's size, when known).
util::Result<std::string> readAllFrom(int fd, const std::string& name, size_t limit,
                                      size_t expected = 0) {
    std::string data;
    data.reserve(std::min(expected, limit));
    std::vector<char> buffer(1 << 16);
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return util::Failure{failureReason(name)};
        }
        if (n == 0) {
            return data;
        }
        // Checked before the append, so data never exceeds limit; a file of exactly limit bytes
        // passes, because the next read returns 0.
        if (data.size() + static_cast<size_t>(n) > limit) {
            return util::Failure{tooLargeToRead(name, limit)};
        }
        data.append(buffer.data(), static_cast<size_t>(n));
    }
}

// The whole regular file `path`, named `name` in the reason when it is not
// read.
util::Result<std::string> readRegular(const std::string& path, const std::string& name,
                                      size_t limit) {
    auto file = openRegular(path, name);
    if (!file) {
        return util::Failure{file.error()};
    }
    // Refuses by size before reading anything; readAllFrom() still counts, since the file may grow
    // after fstat().
    if (static_cast<uintmax_t>(file->st.st_size) > limit) {
        return util::Failure{tooLargeToRead(name, limit)};
    }
    return readAllFrom(file->fd.get(), name, limit, static_cast<size_t>(file->st.st_size));
}

}  // namespace

std::string tooLargeToRead(const std::string& name, size_t limit) {
    return name + ": larger than " + mebibytes(limit) + ", more than pgp reads at once";
}

util::Result<os::UniqueFd> openRegularFile(const std::string& path) {
    auto file = openRegular(path, path);
    if (!file) {
        return util::Failure{file.error()};
    }
    return std::move(file->fd);
}

util::Result<std::string> readWholeFile(const std::string& path, size_t limit) {
    // Only this function gives the name its special meaning; readKeyFile() and readPart() would
    // look for a file called that.
    if (path == kStandardInputPath) {
        return readStandardInput(limit);
    }
    return readRegular(path, path, limit);
}

// The reason is dropped: a missing file, a refused one and one over the limit look the same to the
// caller.
std::optional<std::string> contentsIfReadable(const std::string& path, size_t limit) {
    auto data = readWholeFile(path, limit);
    if (!data) {
        return std::nullopt;
    }
    return std::move(*data);
}

// Opens `path` but puts `shown` into the messages, so the caller chooses the name the user sees.
util::Result<std::string> readKeyFile(const std::string& path, const std::string& shown) {
    return readRegular(path, shown, kKeyFileLimit);
}

util::Result<std::string> readStandardInput(size_t limit) {
    return readAllFrom(0, "standard input", limit);
}

util::Result<std::string> readPart(const std::string& path, size_t offset, size_t size) {
    auto file = openRegular(path, path);
    if (!file) {
        return util::Failure{file.error()};
    }
    std::string data(std::min(size, kReadLimit), '\0');
    size_t got = 0;
    // pread() may give fewer bytes than asked, so reading goes on at offset + got until the part
    // is full or the file ends.
    while (got < data.size()) {
        ssize_t n = ::pread(file->fd.get(), data.data() + got, data.size() - got,
                            static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return util::Failure{failureReason(path)};
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    // Past the end of the file the result is short or empty, which is how findInFile() knows where
    // to stop.
    data.resize(got);
    return data;
}

// Reads pieces that overlap by needle.size() - 1 bytes, so a match across a border lies whole in
// one of them. For a 4-byte needle each read asks for 65539 bytes and the next starts at 65536: a
// match at 65534 ends at 65537, still inside the first.
std::optional<size_t> findInFile(const std::string& path, std::string_view needle) {
    constexpr size_t kPiece = 1 << 16;
    for (size_t offset = 0;; offset += kPiece) {
        auto piece = readPart(path, offset, kPiece + needle.size() - 1);
        if (!piece || piece->size() < needle.size()) {
            return std::nullopt;
        }
        size_t at = piece->find(needle);
        if (at != std::string::npos) {
            return offset + at;
        }
        if (piece->size() < kPiece + needle.size() - 1) {
            return std::nullopt;
        }
    }
}

bool pathExists(const std::string& path) {
    struct stat st {};
    // lstat() does not follow links, so a symbolic link to nothing still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return false;
    }
    // Inode numbers are unique only within a device, so both are compared; differing names that
    // are links to one file match.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // substr(0, 0) would give an empty name for a file directly under the root.
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extension(const std::string& path) {
    std::string base = baseName(path);
    size_t dot = base.rfind('.');
    // A dot in first place makes a hidden name, not an extension: ".profile" has none, "a.tar.gz"
    // has ".gz".
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return base.substr(dot);
}

std::string withoutExtension(const std::string& path) {
    // Cuts by length from the end, so dots in directories do not count: "a.d/key" stays whole,
    // "a.d/key.asc" becomes "a.d/key".
    return path.substr(0, path.size() - extension(path).size());
}

std::string replaceExtension(const std::string& path, std::string_view extension) {
    return withoutExtension(path) + std::string(extension);
}

util::Result<void> wipeFile(const std::string& path) {
    // O_NOFOLLOW makes a symbolic link fail instead of having its target overwritten. O_TRUNC must
    // stay out: it would set the size to 0, and the loop below would write nothing.
    os::UniqueFd fd = os::openFile(path.c_str(), O_WRONLY | O_NOFOLLOW);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return util::Failure{failureReason(path)};
    }
    std::string zeros(1 << 16, '\0');
    off_t left = st.st_size;
    bool ok = true;
    while (ok && left > 0) {
        // The last round writes only what is left: 70000 bytes take 65536 and then 4464.
        size_t n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
        ok = os::writeAll(fd.get(), std::string_view(zeros.data(), n));
        left -= static_cast<off_t>(n);
    }
    // fsync() has to come before unlink(): once the file is gone, the system may drop unwritten
    // pages, and the zeros would not reach the device.
    if (!ok || ::fsync(fd.get()) != 0) {
        return util::Failure{failureReason(path)};
    }
    fd.reset();
    if (::unlink(path.c_str()) != 0) {
        return util::Failure{failureReason(path)};
    }
    return {};
}

}  // namespace pgp
