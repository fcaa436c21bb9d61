#include "settings/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "os/atomic_file.h"
#include "os/dos_error.h"
#include "os/unique_fd.h"
#include "settings/config_format.h"
#include "settings/date_stamp.h"

namespace tambrilo {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// As many links as the system itself follows in one path.
constexpr int kMaxLinks = 40;
constexpr mode_t kPrivateDirectoryMode = 0700;

// The path as it may be shown on the terminal: control bytes become "?".
std::string visible(std::string_view path) {
    std::string shown(path);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

// `err` gives the report's number; its message is added unless the words of
// `whatFailed` already say what is wrong.
[[noreturn]] void failToRead(const char* whatFailed, const std::string& path, int err,
                             bool withSystemMessage = true) {
    std::string what = std::string(whatFailed) + ", " + visible(path);
    if (withSystemMessage) {
        what += std::string(", ") + std::strerror(err);
    }
    os::fatalRuntimeError(os::dosError(err, os::Operation::Read, path.c_str()), what.c_str());
}

// Thrown inside a save and handed back by writeSettingsFile as its value.
struct SaveError {
    SaveFailure failure;
};

[[noreturn]] void failToSave(const char* whatFailed, const std::string& path, int err) {
    throw SaveError{{whatFailed, path, err}};
}

// The file that writing to `path` reaches: the last target of a chain of
// symbolic links, or `path` itself.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            return path;  // changed under us: the open below reports what is wrong
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : os::directoryOf(path) + "/" + target;
    }
    failToSave("cannot follow the links to the configuration file", path, ELOOP);
}

// The mode for the new file: the old file's, checked to be writable, or the
// default for a new file.
mode_t modeForNewFile(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }
    if (!S_ISREG(info.st_mode)) {
        failToSave("the configuration file is not a regular file", target, 0);
    }
    if (!os::openFile(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY)) {
        failToSave("cannot open the configuration file for writing", target, errno);
    }
    return info.st_mode & 07777;
}

// Makes `dir` and every missing directory above it, each mode 0700; a link
// to a directory counts as one.
void makeDirectories(const std::string& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            failToSave("cannot make the configuration directory", dir, ENOTDIR);
        }
        return;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        failToSave("cannot make the configuration directory", dir, errno);
    }
    // ENOTDIR: a directory above is a file, and the parent names it.
    if (const std::string parent = os::directoryOf(dir); parent != dir && parent != ".") {
        makeDirectories(parent);
    }
    if (::mkdir(dir.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
        failToSave("cannot make the configuration directory", dir, errno);
    }
}

// What each step of the atomic write was doing, as the failure reports it.
const char* whatFailed(os::AtomicFile::Step step) {
    switch (step) {
        case os::AtomicFile::Step::Create:
            return "cannot create a temporary file beside the configuration file";
        case os::AtomicFile::Step::Write:
            return "cannot write the configuration file";
        case os::AtomicFile::Step::Replace:
            return "cannot replace the configuration file";
    }
    return "cannot write the configuration file";
}

void writeSettings(const std::string& path, const TSettings& settings) {
    const std::string bytes = formatSettings(settings, DateStamp());
    const std::string target = followLinks(path);
    const mode_t mode = modeForNewFile(target);
    if (const auto failure = os::writeFileAtomically(target, bytes, mode)) {
        failToSave(whatFailed(failure->step), target, failure->error);
    }
}

}  // namespace

TSettings readSettingsFile(const std::string& path, std::uint16_t detectedMode) {
    // A directory (even one that cannot be opened), device, FIFO or socket
    // of that name is no file to read, whatever opening it would say.
    if (struct stat named{}; ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        failToRead("the configuration file is not a regular file", path, EINVAL, false);
    }
    // Non-blocking, so that a FIFO of that name cannot hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failToRead("cannot open the configuration file", path, errno);
    }
    // A device or a FIFO could be read for ever.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        failToRead("cannot read the configuration file", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        failToRead("the configuration file is not a regular file", path, EINVAL, false);
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxConfigFileBytes) {
        failToRead("the configuration file is larger than 1 MiB", path, EFBIG, false);
    }
    SettingsReader reader(detectedMode);
    std::array<char, kReadChunk> chunk{};
    std::size_t total = 0;
    while (reader.wantsMore()) {
        const ssize_t length = ::read(fd, chunk.data(), chunk.size());
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0) {
            failToRead("cannot read the configuration file", path, errno);
        }
        if (length == 0) {
            break;
        }
        total += static_cast<std::size_t>(length);
        if (total > kMaxConfigFileBytes) {  // it grew while being read
            failToRead("the configuration file is larger than 1 MiB", path, EFBIG, false);
        }
        reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(length)));
    }
    if (::close(fd) != 0) {
        failToRead("cannot close the configuration file", path, errno);
    }
    return reader.finish();
}

std::optional<SaveFailure> writeSettingsFile(const std::string& path, const TSettings& settings) {
    try {
        writeSettings(path, settings);
    } catch (const SaveError& error) {
        return error.failure;
    }
    return std::nullopt;
}

std::optional<SaveFailure> saveSettingsFile() {
    const ConfigPlace place = currentConfigPlace();
    if (place.path.empty()) {
        return SaveFailure{"no home directory is known for the configuration file", "", 0};
    }
    try {
        if (!place.portable) {
            makeDirectories(place.directory);
        }
        writeSettings(place.path, Settings);
    } catch (const SaveError& error) {
        return error.failure;
    }
    return std::nullopt;
}

}  // namespace tambrilo
