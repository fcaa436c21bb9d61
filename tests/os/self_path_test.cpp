#include "os/self_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace os {
namespace {

TEST(SelfPath, IsTheDirectoryOfThisProgramWithTrailingSlash) {
    const std::string dir = programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    // This test program is os_tests; it lies in that directory.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "os_tests")) << dir;
}

}  // namespace
}  // namespace os
