#pragma once

#include <string>
#include <unordered_set>

namespace tambrilo {

// The fingerprints (raw bytes) of the keys that GnuPG's trust database at
// `path` marks as switched off: where our pgp keeps a key's "disabled" flag,
// beside the keyrings. Empty when the file is missing or is no trust
// database. Only read: the file is never written.
std::unordered_set<std::string> switchedOffKeys(const std::string& path);

}  // namespace tambrilo
