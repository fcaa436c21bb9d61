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

namespace {

std::string reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

mode_t currentUmask() {
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

namespace {

std::string mebibytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// `path` opened for reading when it is a regular file. Opening does not wait
// (a FIFO would wait for a writer) and takes no terminal; a device, FIFO or
// socket, also behind a symbolic link, is refused. `name` names it in the
// reason.
int openRegular(const std::string& path, const std::string& name, std::string& error,
                struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = reason(name);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? name + ": is a directory"
                                    : name +
                                          ": is not a regular file (a device, pipe or socket);"
                                          " it was not read";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int openRegular(const std::string& path, std::string& error, struct stat& st) {
    return openRegular(path, path, error, st);
}

// Everything `fd` holds, up to `limit` bytes; more than that is refused.
// `expected` bytes are made room for at once (the file's size, when known).
std::optional<std::string> readAllFrom(int fd, const std::string& name, size_t limit,
                                       std::string& error, size_t expected = 0) {
    std::string data;
    data.reserve(std::min(expected, limit));
    std::vector<char> buffer(1 << 16);
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = reason(name);
            return std::nullopt;
        }
        if (n == 0) {
            return data;
        }
        if (data.size() + static_cast<size_t>(n) > limit) {
            error = tooLargeToRead(name, limit);
            return std::nullopt;
        }
        data.append(buffer.data(), static_cast<size_t>(n));
    }
}

// The whole regular file `path`, named `name` in the reason when it is not
// read.
std::optional<std::string> readRegular(const std::string& path, const std::string& name,
                                       size_t limit, std::string& error) {
    struct stat st {};
    int fd = openRegular(path, name, error, st);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> data;
    if (static_cast<uintmax_t>(st.st_size) > limit) {
        error = tooLargeToRead(name, limit);
    } else {
        data = readAllFrom(fd, name, limit, error, static_cast<size_t>(st.st_size));
    }
    ::close(fd);
    return data;
}

}  // namespace

std::string tooLargeToRead(const std::string& name, size_t limit) {
    return name + ": larger than " + mebibytes(limit) + ", more than pgp reads at once";
}

os::UniqueFd openRegularFile(const std::string& path, std::string& error) {
    struct stat st {};
    return os::UniqueFd(openRegular(path, error, st));
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
    return readWholeFile(path, error, kReadLimit);
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& error,
                                         size_t limit) {
    if (path == kStandardInputPath) {
        return readStandardInput(error, limit);
    }
    return readRegular(path, path, limit, error);
}

std::optional<std::string> readKeyFile(const std::string& path, const std::string& shown,
                                       std::string& error) {
    return readRegular(path, shown, kKeyFileLimit, error);
}

std::optional<std::string> readStandardInput(std::string& error, size_t limit) {
    return readAllFrom(0, "standard input", limit, error);
}

std::optional<std::string> readPart(const std::string& path, size_t offset, size_t size,
                                    std::string& error) {
    struct stat st {};
    int fd = openRegular(path, error, st);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string data(std::min(size, kReadLimit), '\0');
    size_t got = 0;
    while (got < data.size()) {
        ssize_t n =
            ::pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = reason(path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

std::optional<size_t> findInFile(const std::string& path, std::string_view needle) {
    constexpr size_t kPiece = 1 << 16;
    std::string error;
    for (size_t offset = 0;; offset += kPiece) {
        auto piece = readPart(path, offset, kPiece + needle.size() - 1, error);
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
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string dirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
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
    if (dot == std::string::npos || dot == 0) {
        return "";
    }
    return base.substr(dot);
}

std::string withoutExtension(const std::string& path) {
    return path.substr(0, path.size() - extension(path).size());
}

std::string replaceExtension(const std::string& path, std::string_view extension) {
    return withoutExtension(path) + std::string(extension);
}

namespace {

// What the output's name stands for now: nothing, a file of the running user
// (its status in `st`, through a symbolic link of ours), someone else's file,
// or a symbolic link that someone else owns.
enum class Replaced { Nothing, Own, Foreign, ForeignLink };

Replaced inspect(const std::string& path, struct stat& st) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        return Replaced::Nothing;
    }
    if (S_ISLNK(entry.st_mode)) {
        if (entry.st_uid != ::geteuid()) {
            return Replaced::ForeignLink;
        }
        if (::stat(path.c_str(), &entry) != 0) {
            return Replaced::Nothing;  // a dangling link of ours
        }
    }
    st = entry;
    return st.st_uid == ::geteuid() ? Replaced::Own : Replaced::Foreign;
}

std::string foreignLink(const std::string& path) {
    return path + ": is a symbolic link owned by another user; it is not replaced";
}

bool refuseForeignLink(const std::string& path, std::string& error) {
    struct stat st {};
    if (inspect(path, st) != Replaced::ForeignLink) {
        return false;
    }
    error = foreignLink(path);
    return true;
}

bool deviceOrFifo(const struct stat& st) {
    return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode);
}

// Where an output the user named goes: a file, replaced whole (behind a
// symbolic link, the file it leads to), a device or FIFO written into, or
// nowhere, with the reason.
struct Destination {
    enum class Kind { File, Stream, Refused };
    Kind kind = Kind::File;
    std::string path;
    std::string error;
};

Destination refused(std::string error) {
    return {Destination::Kind::Refused, "", std::move(error)};
}

Destination destinationOf(const std::string& name) {
    using Kind = Destination::Kind;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        return {Kind::File, name, ""};
    }
    const bool link = S_ISLNK(st.st_mode);
    // A link made by root (/dev/stdout) is as good as one of the user's own.
    if (link && st.st_uid != ::geteuid() && st.st_uid != 0) {
        return refused(foreignLink(name));
    }
    if (link && ::stat(name.c_str(), &st) != 0) {
        return refused(name +
                       ": is a symbolic link to nothing; pgp writes through a link only"
                       " into a file of yours");
    }
    if (deviceOrFifo(st)) {
        return {Kind::Stream, name, ""};
    }
    if (S_ISDIR(st.st_mode)) {
        return refused(name + ": is a directory; nothing was written");
    }
    if (!S_ISREG(st.st_mode)) {
        return refused(name +
                       ": is neither a regular file nor a character device or FIFO;"
                       " nothing was written to it");
    }
    if (!link) {
        return {Kind::File, name, ""};
    }
    if (st.st_uid != ::geteuid()) {
        return refused(name +
                       ": is a symbolic link to a file that is not yours; it is not"
                       " replaced");
    }
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) {
        return refused(reason(name));
    }
    Destination file{Kind::File, real, ""};
    std::free(real);
    return file;
}

// The whole of `from` from its start, written to `to`.
bool copyContents(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        if (!os::writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            return false;
        }
        at += n;
    }
}

// A hidden name beside `target` for a file while it is made.
std::string hiddenPattern(const std::string& target) {
    return dirName(target) + "/." + baseName(target) + ".XXXXXX";
}

// A fresh hidden name beside `target` (not created).
std::string hiddenName(const std::string& target) {
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = hiddenPattern(target);
    unsigned char random[6];
    if (::getentropy(random, sizeof random) != 0) {
        return name + std::to_string(::getpid());
    }
    for (size_t i = 0; i < sizeof random; ++i) {
        name[name.size() - 6 + i] = kLetters[random[i] % kLetters.size()];
    }
    return name;
}

}  // namespace

bool isDeviceOrFifo(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && deviceOrFifo(st);
}

PendingFile::PendingFile(std::string target, Secrecy secrecy, Target kind)
    : target_(std::move(target)), kind_(kind), secrecy_(secrecy) {
    if (kind_ == Target::OwnFile) {
        makeBeside(target_);
        return;
    }
    Destination to = destinationOf(target_);
    if (to.kind == Destination::Kind::Refused) {
        error_ = to.error;
    } else if (to.kind == Destination::Kind::File) {
        makeBeside(to.path);
    } else if (spool_.emplace(); !spool_->ok()) {
        error_ = spool_->error();
        spool_.reset();
    }
}

// A file without a name until it is linked into place: a kill leaves nothing
// behind. It is linked through its /proc name, so that name must work; where
// the file system or /proc does not allow it, a hidden file beside the
// target takes its place.
void PendingFile::makeBeside(const std::string& place) {
    placeDir_ = dirName(place);
    fd_ = ::open(placeDir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        procPath_ = "/proc/self/fd/" + std::to_string(fd_);
        if (::access(procPath_.c_str(), F_OK) == 0) {
            return;
        }
        ::close(fd_);
        procPath_.clear();
    }
    std::string pattern = hiddenPattern(place);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = reason(place);
        return;
    }
    temp_ = name.data();
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_ && !temp_.empty()) {
        ::unlink(temp_.c_str());
    }
}

std::string PendingFile::tempPath() const {
    if (spool_) {
        return spool_->path();
    }
    return procPath_.empty() ? temp_ : procPath_;
}

bool PendingFile::write(std::string_view data) {
    if (!os::writeAll(fd(), data)) {
        error_ = reason(target_);
        return false;
    }
    return true;
}

bool PendingFile::copyFrom(const std::string& path) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error_ = reason(path);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    while (ok) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            if (!ok) {
                error_ = reason(path);
            }
            break;
        }
        ok = write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    ::close(in);
    return ok;
}

bool PendingFile::commit() {
    if (kind_ == Target::OwnFile) {
        return !refuseForeignLink(target_, error_) && commitTo(target_);
    }
    // Looked at again: the name may have been given another target meanwhile.
    Destination to = destinationOf(target_);
    switch (to.kind) {
        case Destination::Kind::Refused:
            error_ = to.error;
            return false;
        case Destination::Kind::Stream:
            return writeInto(to.path);
        case Destination::Kind::File:
            break;
    }
    if (spool_ || dirName(to.path) != placeDir_) {
        return copyTo(to.path);
    }
    return commitTo(to.path);
}

bool PendingFile::commitTo(const std::string& path) {
    // A replaced file keeps its mode (and group) only when it is the running
    // user's, and never write permission for others; it is never given to
    // another owner.
    mode_t mode = secrecy_ == Secrecy::Secret ? 0600 : (0666 & ~currentUmask());
    struct stat old {};
    if (inspect(modeFrom_.empty() ? path : modeFrom_, old) == Replaced::Own) {
        mode = old.st_mode & (secrecy_ == Secrecy::Secret ? 0700 : 0755);
        if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
            errno = 0;  // not a member of that group: the file keeps ours
        }
    }
    if (::fchmod(fd_, mode) != 0 || (durable_ && ::fsync(fd_) != 0)) {
        error_ = reason(path);
        return false;
    }
    if (!procPath_.empty() ? !linkIntoPlace(path) : !renameIntoPlace(path)) {
        return false;
    }
    committed_ = true;
    if (!durable_) {
        return true;
    }
    int dirFd = ::open(dirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// A device or FIFO gets the whole file written into it, as any program's
// output would be (a FIFO waits for its reader).
bool PendingFile::writeInto(const std::string& path) {
    int out = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out < 0) {
        error_ = reason(path);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(out, &st) == 0 && deviceOrFifo(st);
    if (!ok) {
        error_ = path + ": is no longer a character device or FIFO; nothing was written to it";
    } else if (!copyContents(fd(), out)) {
        error_ = reason(path);
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        error_ = reason(path);
        ok = false;
    }
    committed_ = ok;
    return ok;
}

// The file made elsewhere (in the spool, or beside a name that now leads to
// another directory) is copied into a file made beside `path`.
bool PendingFile::copyTo(const std::string& path) {
    PendingFile file(path, secrecy_);
    file.setDurable(durable_);
    file.setModeFrom(modeFrom_);
    if (!file.ok() || !copyContents(fd(), file.fd()) || !file.commit()) {
        error_ = file.error().empty() ? reason(path) : file.error();
        return false;
    }
    committed_ = true;
    return true;
}

bool PendingFile::renameIntoPlace(const std::string& path) {
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 || ::rename(temp_.c_str(), path.c_str()) != 0) {
        error_ = reason(path);
        return false;
    }
    return true;
}

// A link cannot replace a file: the file is linked under the target's name
// when there is none, else under a hidden name that is then renamed over it.
bool PendingFile::linkIntoPlace(const std::string& path) {
    auto link = [this](const std::string& name) {
        return ::linkat(AT_FDCWD, procPath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
    };
    if (link(path)) {
        return closeLinked(path);
    }
    if (errno != EEXIST) {
        error_ = reason(path);
        return false;
    }
    for (int tries = 0; tries < 100; ++tries) {
        std::string hidden = hiddenName(path);
        if (!link(hidden)) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        if (::rename(hidden.c_str(), path.c_str()) != 0) {
            error_ = reason(path);
            ::unlink(hidden.c_str());
            return false;
        }
        return closeLinked(path);
    }
    error_ = reason(path);
    return false;
}

bool PendingFile::closeLinked(const std::string& path) {
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        error_ = reason(path);
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& target, std::string_view data, Secrecy secrecy,
                         std::string& error, bool durable) {
    PendingFile file(target, secrecy);
    file.setDurable(durable);
    if (!file.ok() || !file.write(data) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

bool wipeFile(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = reason(path);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    std::string zeros(1 << 16, '\0');
    off_t left = st.st_size;
    bool ok = true;
    while (ok && left > 0) {
        size_t n = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(zeros.size())));
        ok = os::writeAll(fd, std::string_view(zeros.data(), n));
        left -= static_cast<off_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) {
        error = reason(path);
    }
    ::close(fd);
    if (ok && ::unlink(path.c_str()) != 0) {
        error = reason(path);
        ok = false;
    }
    return ok;
}

}  // namespace pgp
