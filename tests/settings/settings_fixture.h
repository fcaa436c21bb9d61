#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "harness/headless_shell.h"
#include "util/temp_dir.h"

namespace testing_support {

// Fresh global settings, no PGPPATH or TEMP, a PATH that finds no pgp, HOME
// the test's scratch directory and a shell directory of the test's choosing;
// everything is put back afterwards.
class SettingsTest : public testing::Test {
  protected:
    SettingsTest() : path_(saved("PATH")) {
        ::setenv("PATH", "/nonexistent/bin", 1);
        ::setenv("HOME", scratch.path().c_str(), 1);
    }
    ~SettingsTest() override {
        if (path_) {
            ::setenv("PATH", path_->c_str(), 1);
        } else {
            ::unsetenv("PATH");
        }
    }

    static void setVariable(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
    }

    // Puts a runnable file `name` into `dir` (made when missing).
    static void placeProgram(const std::string& dir, const std::string& name = "pgp") {
        ::mkdir(dir.c_str(), 0755);
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n";
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
    }

    // A directory of the test holding a runnable pgp, without a trailing "/".
    std::string pgpHomeDir() {
        const std::string dir = scratch / "pgp home";
        placeProgram(dir);
        return dir;
    }

    TempDir scratch;

  private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    std::optional<std::string> path_;
    FreshSettings fresh_{"/opt/tambrilo/"};
};

}  // namespace testing_support
