#pragma once

#include <grp.h>
#include <unistd.h>

#include <string>

// Access checks do not hold for root, who can write a read-only file. Tests of
// access denied therefore drop to an ordinary user first, in a child process
// (a death test), and hand that user the directories it should own.

namespace testing_support {

inline constexpr uid_t kUnprivilegedId = 65534;  // nobody

// Makes the calling process an ordinary user when it runs as root; returns false on failure.
inline bool dropPrivileges() {
    if (::geteuid() != 0) {
        return true;
    }
    return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 &&
           ::setuid(kUnprivilegedId) == 0;
}

// Gives `path` to the user that dropPrivileges makes, when running as root.
inline bool giveToUnprivileged(const std::string& path) {
    return ::geteuid() != 0 || ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
}

}  // namespace testing_support
