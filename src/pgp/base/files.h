#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "os/unique_fd.h"
#include "pgp/base/spool.h"

// Files as our pgp writes them: never half written (a file without a name in
// the target's directory, linked into place when complete; where that is not
// possible a hidden temporary file beside the target, renamed over it), new
// secret files with mode 0600; a replaced file keeps its mode only when it is
// the running user's, without write permission for others; and wiping.

namespace pgp {

// Reads of files refuse what is not a regular file (a device such as
// /dev/zero, a FIFO, a socket, also behind a symbolic link) and files larger
// than a limit, each with a plain reason.
constexpr size_t kReadLimit = size_t{256} << 20;
// Files of keys are read whole and copied on their way to gpg, and what gpg
// takes in is read back whole from its home: a limit far below kReadLimit
// keeps adding keys within bounded memory.
constexpr size_t kKeyFileLimit = size_t{16} << 20;
// The one name that reads standard input, whatever it is.
constexpr std::string_view kStandardInputPath = "/dev/stdin";

// `path` open for reading when it is a regular file; an invalid descriptor
// with `error` set to a plain reason when it is not, or cannot be opened.
// Opening never waits (for a FIFO's writer, say).
os::UniqueFd openRegularFile(const std::string& path, std::string& error);

// Whole contents, or nothing with `error` set to a plain reason.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error);
std::optional<std::string> readWholeFile(const std::string& path, std::string& error, size_t limit);
// A file of keys, whole, up to kKeyFileLimit bytes; `shown` names it in the
// reason when it is not read (standard input for a spool of it).
std::optional<std::string> readKeyFile(const std::string& path, const std::string& shown,
                                       std::string& error);
// "NAME: larger than 16 MiB, more than pgp reads at once"
std::string tooLargeToRead(const std::string& name, size_t limit);
// All of standard input, up to `limit` bytes.
std::optional<std::string> readStandardInput(std::string& error, size_t limit = kReadLimit);

// Up to `size` bytes from `offset` on (fewer at the end of the file).
std::optional<std::string> readPart(const std::string& path, size_t offset, size_t size,
                                    std::string& error);
// Where `needle` first occurs in the file, read a piece at a time.
std::optional<size_t> findInFile(const std::string& path, std::string_view needle);

bool pathExists(const std::string& path);
bool isDirectory(const std::string& path);
// A character device or FIFO, also behind a symbolic link: output to it is
// written into it, nothing is replaced.
bool isDeviceOrFifo(const std::string& path);
// Same path, or the same file by device and inode.
bool sameFile(const std::string& a, const std::string& b);

std::string dirName(const std::string& path);  // "." for a bare name
std::string baseName(const std::string& path);
// The name's extension (".txt"), empty when its last part has none.
std::string extension(const std::string& path);
std::string withoutExtension(const std::string& path);
std::string replaceExtension(const std::string& path, std::string_view extension);

enum class Secrecy { Plain, Secret };

// What a target's name may stand for. A file of pgp's own is a regular file,
// put in place whole. An output that the user names may also be a character
// device or a FIFO, which is written into as it is (never replaced by a
// file), or a symbolic link (the user's own, or root's) to a file of the
// user's, which is replaced behind the link; a link to anything else, or to
// nothing, is refused.
enum class Target { OwnFile, NamedOutput };

// A temporary file beside `target`; commit puts it in the target's place, the
// destructor removes it when not committed. A target that is a symbolic link
// owned by another user is refused when it is committed. Output for a device
// or FIFO waits in a private spool until it is committed.
class PendingFile {
  public:
    PendingFile(std::string target, Secrecy secrecy, Target kind = Target::OwnFile);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool ok() const { return fd() >= 0; }
    const std::string& error() const { return error_; }
    int fd() const { return spool_ ? spool_->fd() : fd_; }
    // A name by which this process can open the file while it is made.
    std::string tempPath() const;
    bool write(std::string_view data);
    // Appends the whole of another file, a piece at a time.
    bool copyFrom(const std::string& path);
    // Flushes, sets the mode and puts it in place; false with error() set.
    bool commit();
    // Points the file at another target in the same directory.
    void retarget(std::string target) { target_ = std::move(target); }
    // Output that can be made again (plain text, ciphertext) skips the flush
    // to disk before the rename; keyrings and keys never do.
    void setDurable(bool durable) { durable_ = durable; }
    // Takes its mode and group from another file than its target (a file
    // made under another name before it is renamed over that one).
    void setModeFrom(std::string path) { modeFrom_ = std::move(path); }

  private:
    void makeBeside(const std::string& place);
    bool commitTo(const std::string& path);
    bool renameIntoPlace(const std::string& path);
    bool linkIntoPlace(const std::string& path);
    bool closeLinked(const std::string& path);
    bool writeInto(const std::string& path);
    bool copyTo(const std::string& path);

    std::string target_;
    Target kind_;
    std::string placeDir_;        // where the file is made, when beside its target
    std::optional<Spool> spool_;  // the file, when it is for a device or FIFO
    std::string modeFrom_;        // empty: the target
    std::string temp_;            // the hidden file's name, when there is one
    std::string procPath_;        // the nameless file's name under /proc, when it is one
    Secrecy secrecy_;
    int fd_ = -1;
    bool committed_ = false;
    bool durable_ = true;
    std::string error_;
};

bool writeFileAtomically(const std::string& target, std::string_view data, Secrecy secrecy,
                         std::string& error, bool durable = true);

// Overwrites the file's bytes in place, flushes them to disk, removes it.
bool wipeFile(const std::string& path, std::string& error);

}  // namespace pgp
