#pragma once

#include <string>
#include <unordered_set>

namespace tambrilo {

// The fingerprints (raw bytes) of the keys that GnuPG's trust database at
// `path` marks as switched off: where our pgp keeps a key's "disabled" flag,
// beside the keyrings. Empty when the file is missing, is no trust database,
// or is not read as a keyring would not be (not a regular file, over the
// size cap). Only read: the file is never written.
std::unordered_set<std::string> switchedOffKeys(const std::string& path);

}  // namespace tambrilo
