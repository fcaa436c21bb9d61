/*
 * Keeps data of unknown length in a file without a name, which the kernel frees when its last
 * descriptor closes. The constructor opens it or leaves a reason in error_, and fill gives that
 * reason back instead of reading. Writes advance the descriptor's own offset, while copying out
 * reads by position and leaves that offset where it was.
 */
#include "pgp/base/spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/write_all.h"

namespace pgp {

namespace {

constexpr size_t kPiece = size_t{1} << 16;

std::string spoolDir() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/') {
        return tmp;
    }
    return "/var/tmp";
}

// A file without a name, else one whose name is removed at once.
os::UniqueFd openPrivate(const std::string& dir) {
    // Fails where the filesystem has no O_TMPFILE; the named file below then takes over.
    os::UniqueFd fd = os::openFile(dir.c_str(), O_TMPFILE | O_RDWR, 0600);
    if (fd) {
        return fd;
    }
    std::string name = dir + "/.pgp-spool-XXXXXX";
    fd.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (fd) {
        ::unlink(name.c_str());
    }
    return fd;
}

}  // namespace

Spool::Spool() {
    std::string dir = spoolDir();
    fd_ = openPrivate(dir);
    if (!fd_) {
        error_ = "a temporary file in " + dir + ": " + std::strerror(errno);
    } else {
        (void)::fchmod(fd_.get(), 0600);
    }
}

std::string Spool::path() const {
    return "/proc/self/fd/" + std::to_string(fd_.get());
}

bool Spool::write(std::string_view data) {
    if (os::writeAll(fd_.get(), data)) {
        return true;
    }
    error_ = "a temporary file: " + std::string(std::strerror(errno));
    return false;
}

util::Result<void> Spool::fill(int from, size_t most) {
    if (!ok()) {
        return util::Failure{error_};
    }
    std::vector<char> buffer(kPiece);
    // Equality reads on, so longer input shows as more than `most` bytes stored: with most 65536,
    // a full first piece is followed by a second read. Going over, by one piece at most, still
    // returns success.
    for (size_t got = 0; got <= most;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error_ = "standard input: " + std::string(std::strerror(errno));
            return util::Failure{error_};
        }
        if (n == 0) {
            return {};
        }
        if (!write(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            return util::Failure{error_};
        }
        got += static_cast<size_t>(n);
    }
    return {};
}

bool Spool::reset() {
    // Truncating does not move the offset; without the rewind the next write would start beyond a
    // gap of zeros.
    return ::ftruncate(fd_.get(), 0) == 0 && rewind();
}

bool Spool::rewind() const {
    return ::lseek(fd_.get(), 0, SEEK_SET) == 0;
}

bool Spool::copyTo(int to) const {
    std::vector<char> buffer(kPiece);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd_.get(), buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!os::writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            return false;
        }
        at += n;
    }
}

// A failed fstat gives 0, the same as an empty file.
size_t Spool::size() const {
    struct stat st {};
    return ::fstat(fd_.get(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

}  // namespace pgp
