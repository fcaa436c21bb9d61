#pragma once

#include <string>

#include "pgp/base/terminal.h"

// The lock of a PGP 2 key directory (flock on the directory itself), held
// for the whole command so that no two commands change its files at once.
// Another command that holds it for more than a moment is named, so that a
// wait is never silent, and one that holds it for a minute (a question or
// pass phrase left unanswered) is given up on.

namespace pgp {

class KeyDirLock {
  public:
    explicit KeyDirLock(Terminal& terminal) : terminal_(terminal) {}
    ~KeyDirLock();
    KeyDirLock(const KeyDirLock&) = delete;
    KeyDirLock& operator=(const KeyDirLock&) = delete;

    // Opens the key directory and locks it; false, with the reason, when
    // there is none, it cannot be opened, or another command keeps it.
    bool take(const std::string& keyDir, std::string& error);
    // Lets the lock go while the person answers a question, and takes it
    // again once the answer came.
    void letGo();
    bool takeAgain(std::string& error) { return lock(error); }

  private:
    bool lock(std::string& error);

    Terminal& terminal_;
    std::string keyDir_;
    int fd_ = -1;
};

}  // namespace pgp
