#include "os/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "os/write_all.h"

namespace os {

namespace {

constexpr mode_t kCreationMode = 0600;
constexpr int kHiddenNameTries = 100;

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside `target` for a file while it is made.
std::string hiddenPattern(const std::string& target) {
    return directoryOf(target) + "/." + baseOf(target) + ".XXXXXX";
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
    for (std::size_t i = 0; i < sizeof random; ++i) {
        name[name.size() - sizeof random + i] = kLetters[random[i] % kLetters.size()];
    }
    return name;
}

void flushDirectory(const std::string& directory) {
    const UniqueFd dir = openFile(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir) {
        ::fsync(dir.get());  // a directory that cannot be flushed is no error
    }
}

}  // namespace

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return path.substr(0, slash == 0 ? 1 : slash);
}

// The nameless file is linked through its /proc name, so that name must
// work; where the file system or /proc does not allow it, a hidden file
// beside the target takes its place.
AtomicFile::AtomicFile(const std::string& target) {
    fd_ = openFile(directoryOf(target).c_str(), O_TMPFILE | O_RDWR, kCreationMode);
    if (fd_) {
        procPath_ = "/proc/self/fd/" + std::to_string(fd_.get());
        if (::access(procPath_.c_str(), F_OK) == 0) {
            return;
        }
        fd_.reset();
        procPath_.clear();
    }
    std::string pattern = hiddenPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd_) {
        fail(Step::Create);
        return;
    }
    temp_ = name.data();
}

AtomicFile::~AtomicFile() {
    fd_.reset();
    if (!committed_ && !temp_.empty()) {
        ::unlink(temp_.c_str());
    }
}

std::string AtomicFile::tempPath() const {
    return procPath_.empty() ? temp_ : procPath_;
}

bool AtomicFile::fail(Step step) {
    failure_ = {step, errno};
    return false;
}

bool AtomicFile::write(std::string_view bytes) {
    return writeAll(fd_.get(), bytes) || fail(Step::Write);
}

bool AtomicFile::commit(const std::string& path, mode_t mode, bool durable) {
    if (::fchmod(fd_.get(), mode) != 0 || (durable && ::fsync(fd_.get()) != 0)) {
        return fail(Step::Write);
    }
    if (!(procPath_.empty() ? renameIntoPlace(path) : linkIntoPlace(path))) {
        return false;
    }
    committed_ = true;
    if (durable) {
        flushDirectory(directoryOf(path));
    }
    return true;
}

bool AtomicFile::renameIntoPlace(const std::string& path) {
    const int closed = ::close(fd_.release());
    if (closed != 0) {
        return fail(Step::Write);
    }
    return ::rename(temp_.c_str(), path.c_str()) == 0 || fail(Step::Replace);
}

// A link cannot replace a file: the file is linked under the target's name
// when there is none, else under a hidden name that is then renamed over it.
bool AtomicFile::linkIntoPlace(const std::string& path) {
    auto link = [this](const std::string& name) {
        return ::linkat(AT_FDCWD, procPath_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
    };
    bool linked = link(path);
    for (int tries = 0; !linked && errno == EEXIST && tries < kHiddenNameTries; ++tries) {
        const std::string hidden = hiddenName(path);
        if (!link(hidden)) {
            continue;
        }
        if (::rename(hidden.c_str(), path.c_str()) != 0) {
            fail(Step::Replace);
            ::unlink(hidden.c_str());
            return false;
        }
        linked = true;
    }
    if (!linked) {
        return fail(Step::Replace);
    }
    return ::close(fd_.release()) == 0 || fail(Step::Write);
}

std::optional<AtomicFile::Failure> writeFileAtomically(const std::string& target,
                                                       std::string_view bytes, mode_t mode,
                                                       bool durable) {
    AtomicFile file(target);
    if (!file.ok() || !file.write(bytes) || !file.commit(target, mode, durable)) {
        return file.failure();
    }
    return std::nullopt;
}

}  // namespace os
