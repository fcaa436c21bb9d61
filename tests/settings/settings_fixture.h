#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness/headless_shell.h"

namespace testing_support {

// Fresh global settings, no PGPPATH or TEMP, and a shell directory of the
// test's choosing; everything is put back afterwards.
class SettingsTest : public testing::Test {
  protected:
    static void SetVariable(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
    }

  private:
    FreshSettings fresh_{"/opt/tambrilo/"};
};

}  // namespace testing_support
