#pragma once

#include <optional>
#include <string>

// Where copies of secret keys may stay between commands: only in the user's
// runtime directory ($XDG_RUNTIME_DIR, else /run/user/UID), and only when it
// is the user's own, mode 0700 and in memory (tmpfs or ramfs), as a login's
// is; a runtime directory on disk counts as none. Everything else a command
// makes goes under TMPDIR or /tmp.

namespace pgp {

// The runtime directory, when it may hold copies of secret keys.
std::optional<std::string> memoryRuntimeDir();
// A directory of a file system in memory.
bool inMemory(const std::string& path);
// TMPDIR when set and absolute, else /tmp; without trailing slashes.
std::string temporaryDir();
// A per-user directory (/run/user/UID) of the kind below which GnuPG puts
// an agent's sockets; without one they are in the agent's home.
bool hasUserRunDir();

}  // namespace pgp
