/*
 * Takes an exclusive flock on the key directory by polling, so that the wait can be announced,
 * interrupted and given up. The first call must be the one that opens the directory; after that
 * the lock can be dropped and taken again on the same open descriptor, with the path remembered
 * for the messages.
 */
#include "pgp/keydir/key_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pgp/base/interrupt.h"
#include "pgp/base/text.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

constexpr int kWaitsPerSecond = 20;  // of 50 ms

// How long a command waits for another to let the key directory go, in
// waits: a minute, or TAMBRILO_PGP_LOCK_WAIT seconds where that is set (the
// tests' way to see the end of the wait without waiting a minute).
int lockWaits() {
    constexpr long kDefaultSeconds = 60;
    const char* text = std::getenv("TAMBRILO_PGP_LOCK_WAIT");
    char* end = nullptr;
    long seconds = text != nullptr ? std::strtol(text, &end, 10) : kDefaultSeconds;
    // An empty value, trailing text such as "5s" and numbers outside 1 to 3600 fall back to the
    // default; "5" gives 100 waits.
    if (text != nullptr && (*text == '\0' || *end != '\0' || seconds < 1 || seconds > 3600)) {
        seconds = kDefaultSeconds;
    }
    return static_cast<int>(seconds) * kWaitsPerSecond;
}

}  // namespace

util::Result<void> KeyDirLock::take(const std::string& keyDir) {
    keyDir_ = keyDir;
    fd_ = os::openFile(keyDir.c_str(), O_RDONLY | O_DIRECTORY);
    if (!fd_ && errno == ENOENT) {
        return util::Failure{"There is no key directory " + util::visibleText(keyDir) +
                             " yet: make a key with pgp -kg, or add one with pgp -ka."};
    }
    if (!fd_) {
        return util::Failure{"Cannot use the key directory " + util::visibleText(keyDir) + ": " +
                             std::strerror(errno) + "."};
    }
    return lock();
}

// The descriptor stays open, so that lock() can be called again without reopening the directory.
void KeyDirLock::letGo() {
    ::flock(fd_.get(), LOCK_UN);
}

util::Result<void> KeyDirLock::lock() {
    constexpr int kQuietWaits = kWaitsPerSecond;
    const int patience = lockWaits();
    // LOCK_NB makes flock return at once, with EWOULDBLOCK while another holds the lock; a
    // blocking call would leave no chance to look for an interrupt or count the waits.
    for (int i = 0; ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0; ++i) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return util::Failure{"Cannot lock the key directory " + util::visibleText(keyDir_) +
                                 "."};
        }
        if (interrupted()) {
            return util::Failure{"Interrupted; no file was changed."};
        }
        // Equality makes the notice appear once, after 20 waits or about a second; with the
        // default the loop ends at wait 1200.
        if (i == kQuietWaits) {
            terminal_.say("Waiting for another pgp command in " + util::visibleText(keyDir_) +
                          "...");
        }
        if (i == patience) {
            return util::Failure{
                "Another pgp command has kept the key directory " + util::visibleText(keyDir_) +
                " locked for " + std::to_string(patience / kWaitsPerSecond) +
                " seconds (waiting for an answer or a pass phrase?); this one gave up and"
                " changed nothing. Give it again once the other has ended."};
        }
        ::usleep(50000);
    }
    return {};
}

}  // namespace pgp
