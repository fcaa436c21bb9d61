#include "os/terminal_restore.h"

#include <atomic>
#include <cstdlib>

namespace os {

namespace {

// Read and cleared from signal handlers too, so it must be a lock-free atomic.
std::atomic<RestoreFunction> registered{nullptr};
static_assert(std::atomic<RestoreFunction>::is_always_lock_free);

void restoreAtExit() {
    restoreTerminal();
}

}  // namespace

void setTerminalRestorer(RestoreFunction restore) {
    exchangeTerminalRestorer(restore);
}

RestoreFunction exchangeTerminalRestorer(RestoreFunction restore) {
    // exit() from anywhere in the program gives the terminal back as well.
    static const bool atExitRegistered = std::atexit(restoreAtExit) == 0;
    (void)atExitRegistered;
    return registered.exchange(restore);
}

void restoreTerminal() {
    if (RestoreFunction restore = registered.exchange(nullptr)) {
        restore();
    }
}

}  // namespace os
