#pragma once

#include <string>
#include <string_view>

#include "os/atomic_file.h"
#include "pgp/base/spool.h"
#include "util/result.h"

// Files as our pgp writes them: never half written (a file without a name in
// the target's directory, linked into place when complete; where that is not
// possible a hidden temporary file beside the target, renamed over it), new
// secret files with mode 0600; a replaced file keeps its mode only when it is
// the running user's, without write permission for others.

namespace pgp {

// A character device or FIFO, also behind a symbolic link: output to it is
// written into it, nothing is replaced.
bool isDeviceOrFifo(const std::string& path);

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
    int fd() const;
    // A name by which this process can open the file while it is made.
    std::string tempPath() const;
    // Until it is committed the file has no name (or lost it at once), so
    // that nothing of it stays after any end of the process.
    bool nameless() const { return spool_.has_value() || (file_ && file_->nameless()); }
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
    bool writeInto(const std::string& path);
    bool copyTo(const std::string& path);

    std::string target_;
    Target kind_;
    std::string placeDir_;                // where the file is made, when beside its target
    std::optional<Spool> spool_;          // the file, when it is for a device or FIFO
    std::optional<os::AtomicFile> file_;  // the file, when it is made beside its target
    std::string modeFrom_;                // empty: the target
    Secrecy secrecy_;
    bool committed_ = false;
    bool durable_ = true;
    std::string error_;
};

// `data` put in place of `target` whole (a PendingFile's way), or the reason
// it was not.
util::Result<void> writeFileAtomically(const std::string& target, std::string_view data,
                                       Secrecy secrecy, bool durable = true);

}  // namespace pgp
