#include "pgp/base/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/write_all.h"
#include "pgp/base/files.h"

namespace pgp {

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

// A symbolic link that another user owns is refused as a target.
util::Result<void> refuseForeignLink(const std::string& path) {
    struct stat st {};
    if (inspect(path, st) == Replaced::ForeignLink) {
        return util::Failure{foreignLink(path)};
    }
    return {};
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
        return refused(failureReason(name));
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

// The file is made in the directory of `place` (see os::AtomicFile).
void PendingFile::makeBeside(const std::string& place) {
    placeDir_ = dirName(place);
    file_.emplace(place);
    if (!file_->ok()) {
        errno = file_->failure().error;
        error_ = failureReason(place);
        file_.reset();
    }
}

PendingFile::~PendingFile() = default;

int PendingFile::fd() const {
    if (spool_) {
        return spool_->fd();
    }
    return file_ ? file_->fd() : -1;
}

std::string PendingFile::tempPath() const {
    if (spool_) {
        return spool_->path();
    }
    return file_ ? file_->tempPath() : std::string();
}

bool PendingFile::write(std::string_view data) {
    if (!os::writeAll(fd(), data)) {
        error_ = failureReason(target_);
        return false;
    }
    return true;
}

bool PendingFile::copyFrom(const std::string& path) {
    const os::UniqueFd in = os::openFile(path.c_str(), O_RDONLY);
    if (!in) {
        error_ = failureReason(path);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error_ = failureReason(path);
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!write(std::string_view(buffer.data(), static_cast<size_t>(n)))) {
            return false;
        }
    }
}

bool PendingFile::commit() {
    if (kind_ == Target::OwnFile) {
        if (auto link = refuseForeignLink(target_); !link) {
            error_ = link.error();
            return false;
        }
        return commitTo(target_);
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
    if (!file_) {
        return false;
    }
    // A replaced file keeps its mode (and group) only when it is the running
    // user's, and never write permission for others; it is never given to
    // another owner.
    mode_t mode = secrecy_ == Secrecy::Secret ? 0600 : (0666 & ~currentUmask());
    struct stat old {};
    if (inspect(modeFrom_.empty() ? path : modeFrom_, old) == Replaced::Own) {
        mode = old.st_mode & (secrecy_ == Secrecy::Secret ? 0700 : 0755);
        if (::fchown(file_->fd(), static_cast<uid_t>(-1), old.st_gid) != 0) {
            errno = 0;  // not a member of that group: the file keeps ours
        }
    }
    if (!file_->commit(path, mode, durable_)) {
        errno = file_->failure().error;
        error_ = failureReason(path);
        return false;
    }
    committed_ = true;
    return true;
}

// A device or FIFO gets the whole file written into it, as any program's
// output would be (a FIFO waits for its reader).
bool PendingFile::writeInto(const std::string& path) {
    os::UniqueFd out = os::openFile(path.c_str(), O_WRONLY | O_NOCTTY);
    if (!out) {
        error_ = failureReason(path);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(out.get(), &st) == 0 && deviceOrFifo(st);
    if (!ok) {
        error_ = path + ": is no longer a character device or FIFO; nothing was written to it";
    } else if (!copyContents(fd(), out.get())) {
        error_ = failureReason(path);
        ok = false;
    }
    // Closed here and checked: a device may report a failed write only on
    // close.
    if (!out.close() && ok) {
        error_ = failureReason(path);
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
        error_ = file.error().empty() ? failureReason(path) : file.error();
        return false;
    }
    committed_ = true;
    return true;
}

util::Result<void> writeFileAtomically(const std::string& target, std::string_view data,
                                       Secrecy secrecy, bool durable) {
    PendingFile file(target, secrecy);
    file.setDurable(durable);
    if (!file.ok() || !file.write(data) || !file.commit()) {
        return util::Failure{file.error()};
    }
    return {};
}
}  // namespace pgp
