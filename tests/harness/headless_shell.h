#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "harness/fresh_records.h"
#include "os/spawn.h"
#include "settings/settings.h"

// What the headless tests of the shell share (header only: it needs the
// shell's library, which the terminal harness does not link): the current
// directory, fresh global settings that the environment has no say in, and
// a child starter that records instead of starting.
namespace testing_support {

inline std::string currentDir() {
    char path[PATH_MAX];
    return getcwd(path, sizeof path) != nullptr ? path : "";
}

// The settings and whether PGP's directory was found, as at start-up.
using SettingsRecords = FreshRecords<tambrilo::Settings, tambrilo::PgpDirFound>;

// Fresh global settings for one test: PGPPATH, GNUPGHOME, TEMP and
// XDG_CONFIG_HOME unset, HOME the shell's directory `shellDir` (so that the user's own
// configuration file and keys stay out of reach) and the shell's directory
// `shellDir`. When the object goes, the variables are put back and the
// settings are fresh again, with the real shell directory.
class FreshSettings {
  public:
    explicit FreshSettings(const std::string& shellDir)
        : pgpPath_(unset("PGPPATH")),
          gnupgHome_(unset("GNUPGHOME")),
          temp_(unset("TEMP")),
          xdgConfigHome_(unset("XDG_CONFIG_HOME")),
          home_(unset("HOME")) {
        ::setenv("HOME", shellDir.c_str(), 1);
        tambrilo::setShellDirForTesting(shellDir);
    }
    ~FreshSettings() {
        tambrilo::setShellDirForTesting(std::nullopt);
        restore("PGPPATH", pgpPath_);
        restore("GNUPGHOME", gnupgHome_);
        restore("TEMP", temp_);
        restore("XDG_CONFIG_HOME", xdgConfigHome_);
        restore("HOME", home_);
    }
    FreshSettings(const FreshSettings&) = delete;
    FreshSettings& operator=(const FreshSettings&) = delete;

  private:
    static std::optional<std::string> unset(const char* name) {
        const char* value = std::getenv(name);
        std::optional<std::string> saved =
            value != nullptr ? std::optional<std::string>(value) : std::nullopt;
        ::unsetenv(name);
        return saved;
    }
    static void restore(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::optional<std::string> pgpPath_;
    std::optional<std::string> gnupgHome_;
    std::optional<std::string> temp_;
    std::optional<std::string> xdgConfigHome_;
    std::optional<std::string> home_;
    SettingsRecords settings_;
};

// One child program the runner would have started.
struct ChildStart {
    std::string program;
    std::vector<std::string> args;
    std::string cwd;      // the current directory at the start
    std::string pgpPath;  // PGPPATH as the child gets it (empty when unset)
};

// While the object lives, every child is recorded in `starts` and reported
// as started.
class RecordedChildStarts {
  public:
    RecordedChildStarts() {
        os::setChildStarter(
            [this](const std::string& program, const std::vector<std::string>& args) {
                const char* pgpPath = std::getenv("PGPPATH");
                starts.push_back({program, args, currentDir(), pgpPath != nullptr ? pgpPath : ""});
                return 0;
            });
    }
    ~RecordedChildStarts() { os::setChildStarter(nullptr); }
    RecordedChildStarts(const RecordedChildStarts&) = delete;
    RecordedChildStarts& operator=(const RecordedChildStarts&) = delete;

    std::vector<ChildStart> starts;
};

}  // namespace testing_support
