/*
 * Takes HOME first and asks the password database only when HOME is unset, empty or relative;
 * either answer must begin with a slash.
 */
#include "os/home_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "os/environment.h"

namespace os {

namespace {

std::string passwordDatabaseHome() {
    std::vector<char> buffer(1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int err = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // The buffer doubles from 1024 bytes up to 1 MiB; ERANGE at that size counts as a failure.
        if (err == ERANGE && buffer.size() < (1U << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (err != 0 || found == nullptr || found->pw_dir == nullptr) {
            return {};
        }
        // pw_dir points into buffer, so the text is copied before buffer goes.
        return found->pw_dir;
    }
}

}  // namespace

std::string homeDirectory() {
    if (const auto home = environmentVariable("HOME"); home && home->starts_with('/')) {
        return *home;
    }
    const std::string fromDatabase = passwordDatabaseHome();
    return fromDatabase.starts_with('/') ? fromDatabase : std::string();
}

}  // namespace os
