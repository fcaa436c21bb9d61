#pragma once

#include <string>
#include <vector>

// What a test program killed before its end leaves: its temporary
// directories (made by makeTempDir, named with the program's process id) and
// the gpg-agents of the GnuPG homes in them, its own homes and pgp's.

namespace pgptest {

// The temporary directories in /tmp and /var/tmp that are this user's and
// were made by a test program no longer running.
std::vector<std::string> deadRunsDirs();

// Ends the gpg-agents of every home in deadRunsDirs() and removes those
// directories. A directory of a process that still runs, or whose process
// cannot be told dead, stays.
void sweepDeadRunsLeftovers();

}  // namespace pgptest
