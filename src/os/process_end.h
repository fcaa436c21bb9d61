#pragma once

#include <sys/types.h>

namespace os {

// Waits, `patienceMs` at the most, for process `pid` to end, woken by its end
// itself rather than by looking again and again. False, at once, where the
// system cannot watch a process so (no process descriptor for it).
bool awaitProcessEnd(pid_t pid, int patienceMs);

}  // namespace os
