/*
 * Runs gpg once and turns its colon listing into a set of fingerprints. The listing comes through
 * a pipe, read under one deadline and one size cap, and gpg is killed if either is passed or the
 * reading fails. Only a listing read to its end, from a gpg whose wait gave 0, is parsed; every
 * other outcome gives nothing.
 */
#include "keys/key_list_gpg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <vector>

#include "os/child_watch.h"
#include "os/unique_fd.h"

extern char** environ;

namespace tambrilo {
namespace {

constexpr const char* kGpg = "gpg";
constexpr std::size_t kMaxListingBytes = std::size_t{64} << 20;

// Starts gpg with `args`, its output into `out`; its process id, or -1.
pid_t startGpg(const std::vector<std::string>& args, int out) {
    // The pointers lead into the strings of args, which must outlive the spawn call; a null
    // pointer has to end the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kGpg));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, kGpg, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Reads `fd` to its end, or until the deadline or the size cap; true when
// the end was reached.
bool readAll(int fd, std::string& out) {
    // Set once, so output that trickles in does not extend the time: after 4.2 seconds, poll waits
    // at most 800 ms more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGpgListSeconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A count of 0 is the end of the pipe; a negative one is a read error, and the listing
            // counts as cut short.
            return n == 0;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kMaxListingBytes) {
            return false;
        }
    }
}

// The primary keys' fingerprints of a colon listing: the first "fpr" record
// after each "sec" record.
std::unordered_set<std::string> secretFingerprints(const std::string& listing) {
    std::unordered_set<std::string> out;
    std::istringstream lines(listing);
    bool wantFingerprint = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("sec:", 0) == 0) {
            wantFingerprint = true;
        } else if (wantFingerprint && line.rfind("fpr:", 0) == 0) {
            std::vector<std::string> fields;
            std::istringstream f(line);
            for (std::string field; std::getline(f, field, ':');) {
                fields.push_back(field);
            }
            // "fpr:::::::::ABCD:" splits into "fpr", eight empty fields and "ABCD", so the
            // fingerprint is field 9; a line with fewer fields adds nothing.
            if (fields.size() > 9) {
                out.insert(fields[9]);
            }
            // Further "fpr" lines before the next "sec" belong to subkeys and are passed over.
            wantFingerprint = false;
        }
    }
    return out;
}

}  // namespace

std::optional<std::unordered_set<std::string>> gpgSecretKeyFingerprints(const std::string& home) {
    std::optional<os::PipePair> pipe = os::openPipe();
    if (!pipe) {
        return std::nullopt;
    }
    const os::ChildWatch watch;
    const pid_t pid = startGpg({"--homedir", home, "--batch", "--no-tty", "--no-auto-check-trustdb",
                                "--with-colons", "--list-secret-keys"},
                               pipe->write.get());
    // While this process holds a write end open, the reader never sees the end of the pipe and
    // would wait until the deadline.
    pipe->write.reset();
    if (pid < 0) {
        return std::nullopt;
    }
    std::string listing;
    const bool whole = readAll(pipe->read.get(), listing);
    if (!whole) {
        ::kill(pid, SIGKILL);
    }
    // waitFor stands first in the condition so that a killed gpg is waited for too.
    if (watch.waitFor(pid) != 0 || !whole) {
        return std::nullopt;
    }
    return secretFingerprints(listing);
}

}  // namespace tambrilo
