#include "pgp/cli/version.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "os/unique_fd.h"

#include "tambrilo_version.h"

extern char** environ;

namespace pgp {

const std::string_view kVersionLine = "pgp (Tambrilo) " TAMBRILO_VERSION;

namespace {

// `gpg --version` started with its output into `out`, its input and errors
// on /dev/null; its process id, or nothing when it could not be started.
std::optional<pid_t> startGpgVersion(const os::UniqueFd& out) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out.get(), 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    char program[] = "gpg";
    char option[] = "--version";
    char* argv[] = {program, option, nullptr};
    pid_t pid = -1;
    const int started = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::nullopt;
    }
    return pid;
}

// Everything that can be read from `in` until its end or an error.
std::string readToEnd(const os::UniqueFd& in) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

bool exitedWell(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::string> gnupgVersionLine() {
    auto pipe = os::openPipe();
    if (!pipe) {
        return std::nullopt;
    }
    const auto pid = startGpgVersion(pipe->write);
    pipe->write.reset();  // the child's copy is the only writer left
    if (!pid) {
        return std::nullopt;
    }
    const std::string text = readToEnd(pipe->read);
    pipe->read.reset();
    if (!exitedWell(*pid)) {
        return std::nullopt;
    }
    std::string first = text.substr(0, text.find('\n'));
    if (first.empty()) {
        return std::nullopt;
    }
    return first;
}

}  // namespace pgp
