/*
 * Translates an errno in stages. The switch settles the listed codes, ENOENT is decided by a look
 * at the file system, and the operation counts only for codes the switch leaves over.
 * fatalRuntimeError() does no translation and takes a number already chosen.
 */
#include "os/dos_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "os/terminal_restore.h"
#include "os/write_all.h"

namespace os {
namespace {

// True when the directory that would hold `path` exists, so that a missing
// `path` is a missing file rather than a missing directory.
bool parentDirectoryExists(const char* path) {
    const std::string_view whole(path);
    const auto slash = whole.find_last_of('/');
    // "a/b" gives "a" and "b" gives "."; for "/b" the slash is at 0, so one character is kept and
    // the parent is "/" rather than an empty path.
    const std::string parent = slash == std::string_view::npos
                                   ? std::string(".")
                                   : std::string(whole.substr(0, slash == 0 ? 1 : slash));
    struct stat info {};
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Without a path there is nothing to check, so the answer is 2.
int notFound(const char* path) {
    return (path == nullptr || parentDirectoryExists(path)) ? 2 : 3;
}

// EIO, for instance, becomes 100 after Read and 101 after Write; Start and Other hand the errno
// back unchanged.
int unlisted(int err, Operation operation) {
    switch (operation) {
        case Operation::Read:
            return 100;
        case Operation::Write:
            return 101;
        case Operation::Start:
        case Operation::Other:
            break;
    }
    return err;
}

}  // namespace

int dosError(int err, Operation operation, const char* path) {
    switch (err) {
        case ENOENT:
            return notFound(path);
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return 5;
        case ENOMEM:
        case E2BIG:
            return 8;
        case ENOEXEC:
            return 11;
        case ENOSPC:
        case EDQUOT:
            return 101;
        default:
            return unlisted(err, operation);
    }
}

void fatalRuntimeError(int number, const char* what) {
    // Must come before _exit, which runs no atexit handlers or static destructors.
    restoreTerminal();
    std::string report = "Runtime error " + std::to_string(number);
    if (what != nullptr && *what != '\0') {
        report += ": ";
        report += what;
    }
    report += '\n';
    // One write straight to the descriptor: nothing buffered is left behind by _exit.
    writeAll(STDERR_FILENO, report);
    ::_exit(number);
}

}  // namespace os
