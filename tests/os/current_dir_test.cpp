/*
 * Checks changing and reading the process's working directory; since the whole process shares it,
 * the fixture saves it before each test and goes back before deleting the test's own directory.
 */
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
        // Resolved, because the system reports the working directory without symbolic links and
        // the tests compare the paths as text.
        dir = fs::canonical(pattern);
        previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    fs::path dir;
    fs::path previous;
};

TEST_F(CurrentDir, ChangesAndReadsBack) {
    EXPECT_EQ(changeDirectory(dir.string()), 0);
    EXPECT_EQ(currentDirectory(), dir.string());
}

TEST_F(CurrentDir, FailureGivesErrnoAndKeepsTheDirectory) {
    ASSERT_EQ(changeDirectory(dir.string()), 0);
    EXPECT_EQ(changeDirectory((dir / "missing").string()), ENOENT);
    // The explicit length 3 keeps the NUL; a path cut there would name the existing directory and
    // succeed instead of giving ENOENT.
    const std::string withNul = dir.string() + std::string("\0/x", 3);
    EXPECT_EQ(changeDirectory(withNul), ENOENT);
    EXPECT_EQ(currentDirectory(), dir.string());
}

TEST_F(CurrentDir, RemovedDirectoryGivesEmptyAndErrno) {
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    ASSERT_EQ(changeDirectory(gone.string()), 0);
    fs::remove(gone);
    int error = 0;
    EXPECT_EQ(currentDirectory(&error), "");
    EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace os
