/*
 * Answers where homes may be placed by asking the environment and the file system afresh on each
 * call; nothing is cached. memoryRuntimeDir joins two separate checks, lstat for owner and mode
 * and statfs for the kind of file system, and yields nothing when either fails, which sends the
 * kept homes to temporaryDir instead.
 */
#include "pgp/keydir/runtime_dir.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>

#include "util/strip_trailing_separator.h"

namespace pgp {

namespace {

std::string userRunDir(const char* base) {
    return std::string(base) + "/user/" + std::to_string(::getuid());
}

// Ours, not a link, reachable by no one else.
bool privateDirectory(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so a link fails S_ISDIR even when it leads to a directory of
    // ours. The mask 07777 takes in the setuid, setgid and sticky bits: 01700 is refused as 0750
    // is.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

}  // namespace

bool inMemory(const std::string& path) {
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 &&
           (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
}

std::optional<std::string> memoryRuntimeDir() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    // Trailing slashes must go before the checks: given "dir/", lstat would follow a link named
    // dir.
    const std::string dir =
        util::withoutTrailingSeparators(set != nullptr && *set != '\0' ? set : userRunDir("/run"));
    if (dir.empty() || dir[0] != '/' || !privateDirectory(dir) || !inMemory(dir)) {
        return std::nullopt;
    }
    return dir;
}

std::string temporaryDir() {
    const char* tmp = std::getenv("TMPDIR");
    return util::withoutTrailingSeparators(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
}

bool hasUserRunDir() {
    // GnuPG looks in /run and in /var/run, and takes the directory only when
    // it belongs to the user.
    for (const char* base : {"/run", "/var/run"}) {
        struct stat st {};
        if (::stat(userRunDir(base).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::getuid()) {
            return true;
        }
    }
    return false;
}

}  // namespace pgp
