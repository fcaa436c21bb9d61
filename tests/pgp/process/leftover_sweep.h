#pragma once

#include <string>
#include <vector>

// What a test program killed before its end leaves: its temporary
// directories (made by makeTempDir, named with the program's process id) and
// the gpg-agents of the GnuPG homes in them, its own homes and pgp's.

namespace pgptest {

// Where test programs make their temporary directories.
inline const std::vector<std::string> kTemporaryPlaces = {"/tmp", "/var/tmp"};

// The temporary directories in `bases` that are this user's and were made by
// a test program no longer running.
std::vector<std::string> deadRunsDirs(const std::vector<std::string>& bases = kTemporaryPlaces);

// Ends the gpg-agents of every home in deadRunsDirs(bases) and removes those
// directories. A directory of a process that still runs, or whose process
// cannot be told dead, stays.
void sweepDeadRunsLeftovers(const std::vector<std::string>& bases = kTemporaryPlaces);

}  // namespace pgptest
