/*
 * Inspects a GnuPG home through the file system and the process table, and works out where its
 * agent's sockets lie. The checks of the directory and of its lock files each return a sentence
 * for the user on refusal, and nothing when they find no objection. The socket directory is
 * computed from the user id, the home's path and a SHA-1 digest. No state is kept between calls,
 * so an answer holds just for the moment it was asked.
 */
#include "pgp/keydir/gnupg_home_checks.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "openpgp/key_digest.h"
#include "openpgp/key_store.h"
#include "pgp/base/files.h"
#include "pgp/base/text.h"
#include "util/visible_text.h"

namespace pgp {

namespace {

// The files gpg locks while it changes them, each by a "NAME.lock" beside it.
constexpr const char* kLockedFiles[] = {"pubring.kbx", "pubring.gpg", "trustdb.gpg"};

// The mask drops the file type bits that st_mode also carries, so four digits come out: 040750
// gives "0750".
std::string octalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A lock file as GnuPG writes it: the holder's process id in ten columns,
// then the name of the host it runs on.
struct LockFile {
    pid_t pid = 0;
    std::string host;
};

std::optional<LockFile> readLockFile(const std::string& path) {
    auto text = readPart(path, 0, 256);
    // Ten columns and the newline after them make eleven bytes; text that is shorter or shaped
    // otherwise counts as no lock.
    if (!text || text->size() < 11 || (*text)[10] != '\n') {
        return std::nullopt;
    }
    LockFile lock;
    char* end = nullptr;
    std::string digits = text->substr(0, 10);
    long pid = std::strtol(digits.c_str(), &end, 10);
    // strtol skips the blanks that pad the number. Zero and negative ids must not pass, because
    // kill would take them for process groups.
    if (end == digits.c_str() || pid <= 0) {
        return std::nullopt;
    }
    lock.pid = static_cast<pid_t>(pid);
    std::string rest = text->substr(11);
    lock.host = rest.substr(0, rest.find('\n'));
    return lock;
}

std::string hostName() {
    utsname names{};
    return ::uname(&names) == 0 ? names.nodename : "";
}

// The holder may still have it: it runs here, or on another host, where
// it cannot be checked (gpg itself waits for it then).
bool holderMayRun(const LockFile& lock) {
    if (!lock.host.empty() && lock.host != hostName()) {
        return true;
    }
    // Signal 0 delivers nothing and just tests for the process; EPERM means that it exists but may
    // not be signalled by this user.
    return ::kill(lock.pid, 0) == 0 || errno == EPERM;
}

std::string userHome() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The per-user directory below which GnuPG puts sockets, when it is the
// user's: /run/user/UID, else /var/run/user/UID.
std::optional<std::string> userRunDir() {
    for (const char* base : {"/run", "/var/run"}) {
        std::string dir = std::string(base) + "/user/" + std::to_string(::getuid());
        struct stat st {};
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            // The first directory found settles it: when it has another owner, /var/run is not
            // tried.
            if (st.st_uid != ::getuid()) {
                return std::nullopt;
            }
            return dir;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> homeRefusal(const std::string& home) {
    const std::string shown = util::visibleText(home);
    if (openpgp::usesKeyboxd(home)) {
        return "The GnuPG home " + shown +
               " keeps its keys in GnuPG 2.4's keyboxd (use-keyboxd in common.conf), which this"
               " GnuPG cannot read; nothing was done.";
    }
    struct stat st {};
    if (::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return "The GnuPG home " + shown + " cannot be used; nothing was done.";
    }
    if (st.st_uid != ::geteuid()) {
        return "The GnuPG home " + shown + " belongs to another user (uid " +
               std::to_string(st.st_uid) + "); nothing was done.";
    }
    // One bit for group or others is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        return "The GnuPG home " + shown + " has mode " + octalMode(st.st_mode) +
               ", which GnuPG calls unsafe permissions (chmod 700 makes it private); nothing"
               " was done.";
    }
    return std::nullopt;
}

std::optional<std::string> heldLock(const std::string& home) {
    for (const char* name : kLockedFiles) {
        std::string path = home + "/" + name + ".lock";
        auto lock = readLockFile(path);
        if (lock && holderMayRun(*lock)) {
            return "The GnuPG home's " + std::string(name) + " is locked by process " +
                   std::to_string(lock->pid) + (lock->host.empty() ? "" : " on " + lock->host) +
                   " (" + util::visibleText(path) + "); nothing was done.";
        }
    }
    return std::nullopt;
}

std::string zbase32(const unsigned char* data, size_t bits) {
    static constexpr char kAlphabet[] = "ybndrfg8ejkmcpqxot1uwisza345h769";
    std::string text;
    for (size_t at = 0; at < bits; at += 5) {
        unsigned value = 0;
        for (size_t b = at; b < at + 5; ++b) {
            // Bits are taken from the top of each byte down, and those past the end count as 0:
            // the 8 bits of 0xFF give 31 and then 28, so "9h".
            unsigned bit = b < bits ? (data[b / 8] >> (7 - b % 8)) & 1U : 0U;
            value = (value << 1) | bit;
        }
        text += kAlphabet[value];
    }
    return text;
}

std::string agentSocketDir(const std::string& home) {
    auto run = userRunDir();
    if (!run) {
        return home;
    }
    std::string dir = *run + "/gnupg";
    struct stat st {};
    // A directory that does not exist yet passes, since stat fails; one that exists must be the
    // user's own and closed to group and others.
    if (::stat(dir.c_str(), &st) == 0 &&
        (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)) {
        return home;
    }
    std::string standard = userHome() + "/.gnupg";
    // Compared as text, so another spelling of the standard home leads to a hashed directory.
    if (home == standard) {
        return dir;
    }
    // The first 120 of the digest's 160 bits make 24 characters after "d.".
    auto digest = openpgp::sha1(home);
    return dir + "/d." + zbase32(digest.data(), 120);
}

}  // namespace pgp
