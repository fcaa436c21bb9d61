/*
 * Reads, searches, replaces and wipes files with plain POSIX calls, and takes path strings apart.
 * Replacement goes through PendingFile: its constructor creates a temporary file beside the
 * target, write and copyFrom append to it, and commit sets owner and mode and renames it into
 * place. When commit is not reached or fails, the destructor removes the temporary file and the
 * target keeps its old contents. WriteFileAtomically runs that whole sequence for data already in
 * memory.
 */
#include "pgp/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/write_all.h"

namespace pgp {

namespace {

// Reads errno, so it has to run before a close() or other call can change it; ENOENT on "a.txt"
// gives "a.txt: No such file or directory".
std::string Reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// umask() reports the old mask only while setting a new one, so a mask is set for a moment and the
// old one put back.
mode_t CurrentUmask() {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(path);
        return std::nullopt;
    }
    struct stat st {};
    // open() with O_RDONLY succeeds on a directory, so it is caught here, before the first read,
    // and gets its own message.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = path + ": is a directory";
        return std::nullopt;
    }
    std::string data;
    std::vector<char> buffer(1 << 16);
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = Reason(path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(buffer.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return data;
}

// pread may return less than asked, so it is repeated until `size` bytes or the end of the file is
// reached. An offset at or past the end gives an empty string, not nullopt; nullopt means that
// opening or reading failed.
std::optional<std::string> ReadPart(const std::string& path, size_t offset, size_t size,
                                    std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(path);
        return std::nullopt;
    }
    std::string data(size, '\0');
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, data.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Reason(path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

std::optional<size_t> FindInFile(const std::string& path, std::string_view needle) {
    constexpr size_t kPiece = 1 << 16;
    std::string error;
    for (size_t offset = 0;; offset += kPiece) {
        // Pieces overlap by one byte less than the needle, so a match across a boundary is still
        // found whole. With a needle of 4 bytes each read asks for 65539 bytes while the offset
        // moves by 65536: a match at 65535 ends at 65538, inside the first piece.
        auto piece = ReadPart(path, offset, kPiece + needle.size() - 1, error);
        if (!piece || piece->size() < needle.size())
            return std::nullopt;
        size_t at = piece->find(needle);
        if (at != std::string::npos)
            return offset + at;
        // A short piece means the end of the file was reached, so there is nothing further to
        // search.
        if (piece->size() < kPiece + needle.size() - 1)
            return std::nullopt;
    }
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as existing;
// IsDirectory follows them.
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Equal strings count as the same file even when nothing exists there; otherwise both paths must
// be found by stat, which follows symbolic links.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A dot that starts the name marks a hidden file, not an extension: ".profile" gives "",
// "a.tar.gz" gives ".gz". Looking only at the base name keeps a dot in a directory, as in
// "v1.2/key", from counting.
std::string Extension(const std::string& path) {
    std::string base = BaseName(path);
    size_t dot = base.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return "";
    return base.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
    // The extension is the tail of the path, so cutting its length is enough: "a/b.txt" has 7
    // characters, less 4 leaves "a/b".
    return path.substr(0, path.size() - Extension(path).size());
}

std::string ReplaceExtension(const std::string& path, std::string_view extension) {
    return WithoutExtension(path) + std::string(extension);
}

PendingFile::PendingFile(std::string target, Secrecy secrecy)
    : target_(std::move(target)), secrecy_(secrecy) {
    std::string dir = DirName(target_);
    // The same directory means the same file system, which rename() needs. For "keys/pub.gpg" the
    // pattern is "keys/.pub.gpg.XXXXXX".
    std::string pattern = dir + "/." + BaseName(target_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkostemp fills in the X's in place, hence the writable buffer with its own terminator. The
    // file starts with mode 0600 and keeps it until commit, so partial contents are not open to
    // other users.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = Reason(target_);
        return;
    }
    temp_ = name.data();
}

PendingFile::~PendingFile() {
    if (fd_ >= 0)
        ::close(fd_);
    // temp_ is empty when the constructor could not create a file, and after a successful commit
    // the name no longer exists.
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

bool PendingFile::write(std::string_view data) {
    if (!os::writeAll(fd_, data)) {
        error_ = Reason(target_);
        return false;
    }
    return true;
}

bool PendingFile::copyFrom(const std::string& path) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error_ = Reason(path);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and success; a negative count is a read error. A failed
        // write has already set error_ and ends the loop through `ok`.
        if (n <= 0) {
            ok = n == 0;
            if (!ok)
                error_ = Reason(path);
            break;
        }
        ok = write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    ::close(in);
    return ok;
}

// Closes the descriptor on the way, so ok() is false afterwards even on success; the return value
// tells whether it worked.
bool PendingFile::commit() {
    struct stat old {};
    // With a umask of 022 a new plain file gets 0666 & ~022 = 0644.
    mode_t mode = secrecy_ == Secrecy::Secret ? 0600 : (0666 & ~CurrentUmask());
    bool replacing = ::stat(target_.c_str(), &old) == 0;
    if (replacing) {
        mode = old.st_mode & 07777;
        // A secret file drops the group and other bits of the file it replaces: 0644 becomes 0600.
        if (secrecy_ == Secrecy::Secret)
            mode &= 0700;
        // Keep the owner where we may; failing that the file is still ours.
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            errno = 0;
        }
    }
    // The mode comes after fchown, since a change of owner can clear the set-user-ID and
    // set-group-ID bits. The data is flushed before the rename, or a crash could leave the new
    // name on a file with missing contents.
    if (::fchmod(fd_, mode) != 0 || (durable_ && ::fsync(fd_) != 0)) {
        error_ = Reason(target_);
        return false;
    }
    if (::close(fd_) != 0) {
        // Linux releases the descriptor even when close() reports an error, so the destructor must
        // not close that number again.
        fd_ = -1;
        error_ = Reason(target_);
        return false;
    }
    fd_ = -1;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = Reason(target_);
        return false;
    }
    committed_ = true;
    if (!durable_)
        return true;
    // The rename is an entry in the directory, so the directory is flushed too.
    int dirFd = ::open(DirName(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool WriteFileAtomically(const std::string& target, std::string_view data, Secrecy secrecy,
                         std::string& error, bool durable) {
    PendingFile file(target, secrecy);
    file.setDurable(durable);
    // Stops at the first step that fails; the destructor then removes the temporary file.
    if (!file.ok() || !file.write(data) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

bool WipeFile(const std::string& path, std::string& error) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so the
    // file behind it is not overwritten. Without O_TRUNC the existing bytes stay in place to be
    // written over.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = Reason(path);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    std::string zeros(1 << 16, '\0');
    off_t left = st.st_size;
    bool ok = true;
    while (ok && left > 0) {
        // Covers exactly the old size: 150000 bytes are written as 65536, 65536 and 18928. An
        // empty file skips the loop and is just removed.
        size_t n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
        ok = os::writeAll(fd, std::string_view(zeros.data(), n));
        left -= static_cast<off_t>(n);
    }
    // Flushed before the unlink, since zeros still in the cache of a removed file might never be
    // written out.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        error = Reason(path);
    ::close(fd);
    if (ok && ::unlink(path.c_str()) != 0) {
        error = Reason(path);
        ok = false;
    }
    return ok;
}

}  // namespace pgp
