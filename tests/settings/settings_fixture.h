#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "settings/settings.h"

namespace testing_support {

// Fresh global settings, no PGPPATH or TEMP, and a shell directory of the
// test's choosing; everything is put back afterwards.
class SettingsTest : public testing::Test {
  protected:
    void SetUp() override {
        SaveVariable("PGPPATH", savedPgpPath_);
        SaveVariable("TEMP", savedTemp_);
        tambrilo::Settings = tambrilo::TSettings{};
        tambrilo::PgpDirFound = false;
        tambrilo::SetShellDirForTesting("/opt/tambrilo/");
    }
    void TearDown() override {
        RestoreVariable("PGPPATH", savedPgpPath_);
        RestoreVariable("TEMP", savedTemp_);
        tambrilo::Settings = tambrilo::TSettings{};
        tambrilo::SetShellDirForTesting(std::nullopt);
    }

    static void SetVariable(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
    }

  private:
    static void SaveVariable(const char* name, std::optional<std::string>& saved) {
        const char* value = std::getenv(name);
        saved = value ? std::optional<std::string>(value) : std::nullopt;
        ::unsetenv(name);
    }
    static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    std::optional<std::string> savedPgpPath_;
    std::optional<std::string> savedTemp_;
};

}  // namespace testing_support
