/*
 * Checks that an unset variable gives nullopt while an empty one gives an empty string, and that a
 * long value comes back whole.
 */
#include "os/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace os {
namespace {

TEST(Environment, TellsUnsetFromEmpty) {
    unsetenv("TAMBRILO_TEST_VAR");
    EXPECT_EQ(environmentVariable("TAMBRILO_TEST_VAR"), std::nullopt);
    setenv("TAMBRILO_TEST_VAR", "", 1);
    EXPECT_EQ(environmentVariable("TAMBRILO_TEST_VAR"), std::optional<std::string>(""));
    unsetenv("TAMBRILO_TEST_VAR");
}

TEST(Environment, ReturnsALongValueWhole) {
    // Comes to 1 + 300 + 8 = 309 bytes, with a space inside.
    const std::string value = "/" + std::string(300, 'd') + "/pgp dir";
    setenv("TAMBRILO_TEST_VAR", value.c_str(), 1);
    EXPECT_EQ(environmentVariable("TAMBRILO_TEST_VAR"), value);
    unsetenv("TAMBRILO_TEST_VAR");
}

}  // namespace
}  // namespace os
