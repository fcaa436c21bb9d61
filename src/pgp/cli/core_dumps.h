#pragma once

// Pass phrases pass through our pgp's memory: it leaves no core file, and no
// other process of the same user may read its memory (ptrace, /proc/PID/mem).

namespace pgp {

// RLIMIT_CORE 0 and the process marked not dumpable; called first thing. In
// builds with LeakSanitizer the process is made dumpable again as it exits,
// since the leak check needs that; the core limit stays 0.
void keepOutOfCoreFiles();

}  // namespace pgp
