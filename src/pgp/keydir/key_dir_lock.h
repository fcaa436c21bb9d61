#pragma once

#include <string>

#include "os/unique_fd.h"
#include "pgp/base/terminal.h"
#include "util/result.h"

// The lock of a PGP 2 key directory (flock on the directory itself), held
// for the whole command so that no two commands change its files at once.
// Another command that holds it for more than a moment is named, so that a
// wait is never silent, and one that holds it for a minute (a question or
// pass phrase left unanswered) is given up on.

namespace pgp {

class KeyDirLock {
  public:
    explicit KeyDirLock(Terminal& terminal) : terminal_(terminal) {}
    KeyDirLock(const KeyDirLock&) = delete;
    KeyDirLock& operator=(const KeyDirLock&) = delete;

    // Opens the key directory and locks it; the reason when there is none,
    // it cannot be opened, or another command keeps it.
    util::Result<void> take(const std::string& keyDir);
    // Lets the lock go while the person answers a question, and takes it
    // again once the answer came.
    void letGo();
    util::Result<void> takeAgain() { return lock(); }

  private:
    util::Result<void> lock();

    Terminal& terminal_;
    std::string keyDir_;
    os::UniqueFd fd_;
};

}  // namespace pgp
