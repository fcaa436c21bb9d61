#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "os/unique_fd.h"

// A file that replaces another whole or not at all. It is made in the
// target's directory without a name where the system allows it (linked into
// place when complete, so a kill leaves nothing behind), else as a hidden
// file beside the target (".NAME.XXXXXX"); it is given its mode, flushed to
// disk, and renamed over the target. One that is not put in place is removed.

namespace os {

class AtomicFile {
  public:
    // The step of a failure, so that a caller can say what went wrong.
    enum class Step { Create, Write, Replace };
    struct Failure {
        Step step = Step::Create;
        int error = 0;  // errno of the call that failed
    };

    // A new file in the directory of `target`; ok() says whether it was made.
    explicit AtomicFile(const std::string& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    // What failed last; meaningful after a call that returned false.
    const Failure& failure() const { return failure_; }
    // A name by which this process can open the file while it is made.
    std::string tempPath() const;
    // The file has no name until it is committed: nothing of it stays after
    // any end of the process.
    bool nameless() const { return !procPath_.empty(); }

    bool write(std::string_view bytes);
    // Gives the file `mode`, flushes it to disk unless it is not `durable`
    // (output that can be made again), and puts it in place as `path`, a
    // name in the target's directory; a durable one flushes the directory
    // too. On failure the old file at `path` is left as it was.
    bool commit(const std::string& path, mode_t mode, bool durable = true);

  private:
    bool fail(Step step);
    bool linkIntoPlace(const std::string& path);
    bool renameIntoPlace(const std::string& path);

    UniqueFd fd_;
    std::string temp_;      // the hidden file's name, when there is one
    std::string procPath_;  // the nameless file's name under /proc, when it is one
    bool committed_ = false;
    Failure failure_;
};

// `bytes` written as the file `target` with `mode`, put in place whole; the
// failure when it was not.
std::optional<AtomicFile::Failure> writeFileAtomically(const std::string& target,
                                                       std::string_view bytes, mode_t mode,
                                                       bool durable = true);

// The directory part of `path`: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

}  // namespace os
