#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "util/temp_dir.h"

namespace testing_support {

// The environment in which the shell looks for a viewer and an editor, for
// one test: PATH is a directory of the test's own, holding runnable
// sensible-pager and sensible-editor scripts when asked to; PAGER, VISUAL and
// EDITOR are unset until the test sets them. All is put back afterwards.
class HelperEnvironment {
  public:
    explicit HelperEnvironment(bool sensibleOnPath) {
        for (const char* name : {"PATH", "PAGER", "VISUAL", "EDITOR"}) {
            const char* value = ::getenv(name);
            saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        if (sensibleOnPath) {
            for (const char* name : {"sensible-pager", "sensible-editor"}) {
                const std::string path = bin_ / name;
                std::ofstream(path) << "#!/bin/sh\n";
                ::chmod(path.c_str(), 0755);
            }
        }
        ::setenv("PATH", bin_.path().c_str(), 1);
    }
    ~HelperEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    HelperEnvironment(const HelperEnvironment&) = delete;
    HelperEnvironment& operator=(const HelperEnvironment&) = delete;

    static void set(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
    }

  private:
    TempDir bin_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testing_support
