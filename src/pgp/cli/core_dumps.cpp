/*
 * Bars core files and marks the process not dumpable, undoing only the mark at exit in
 * leak-checked builds.
 */
#include "pgp/cli/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PGP_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PGP_LEAK_CHECKED 1
#endif
#endif

namespace pgp {

void keepOutOfCoreFiles() {
    // Soft and hard limit are both 0, so an unprivileged process cannot raise it again.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#ifdef PGP_LEAK_CHECKED
    // Runs before the leak check, which was registered earlier.
    std::atexit([] { ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0); });
#endif
}

}  // namespace pgp
