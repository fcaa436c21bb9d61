#include "os/current_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace os {
namespace {

namespace fs = std::filesystem;

class CurrentDir : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tambrilo-cwd-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = fs::canonical(pattern);
        previous_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    fs::path previous_;
};

TEST_F(CurrentDir, ChangesAndReadsBack) {
    EXPECT_EQ(changeDirectory(dir_.string()), 0);
    EXPECT_EQ(currentDirectory(), dir_.string());
}

TEST_F(CurrentDir, FailureGivesErrnoAndKeepsTheDirectory) {
    ASSERT_EQ(changeDirectory(dir_.string()), 0);
    EXPECT_EQ(changeDirectory((dir_ / "missing").string()), ENOENT);
    const std::string withNul = dir_.string() + std::string("\0/x", 3);
    EXPECT_EQ(changeDirectory(withNul), ENOENT);
    EXPECT_EQ(currentDirectory(), dir_.string());
}

TEST_F(CurrentDir, RemovedDirectoryGivesEmptyAndErrno) {
    const fs::path gone = dir_ / "gone";
    fs::create_directory(gone);
    ASSERT_EQ(changeDirectory(gone.string()), 0);
    fs::remove(gone);
    int error = 0;
    EXPECT_EQ(currentDirectory(&error), "");
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace os
