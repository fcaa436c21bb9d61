#include "util/file_exists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "util/temp_dir.h"
#include "util/unprivileged.h"

namespace {

using testing_support::TempDir;

class FileExistsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path().empty());
        std::ofstream(dir_ / "file") << "x";
    }
    TempDir dir_;
};

TEST_F(FileExistsTest, FindsAFileThatCanBeReadAndWritten) {
    EXPECT_TRUE(util::FileExists(dir_ / "file"));
}

TEST_F(FileExistsTest, MissingFileAndDirectoryCountAsMissing) {
    errno = 0;
    EXPECT_FALSE(util::FileExists(dir_ / "none"));
    EXPECT_FALSE(util::FileExists(dir_.path()));
    EXPECT_FALSE(util::FileExists(""));
    EXPECT_EQ(errno, 0) << "a failed test leaves no error behind";
}

TEST_F(FileExistsTest, PathWithNulNamesNoFile) {
    // Cut at the NUL, the path would name the existing file.
    const std::string path = (dir_ / "file") + std::string(1, '\0') + "more";
    EXPECT_FALSE(util::IsUsablePath(path));
    EXPECT_FALSE(util::FileExists(path));
    EXPECT_TRUE(util::IsUsablePath(dir_ / "file"));
}

TEST_F(FileExistsTest, ReadOnlyFileCountsAsMissing) {
    std::ofstream(dir_ / "writable") << "x";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir_ / "writable").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir_ / "file").c_str(), 0444), 0);
    // Exit code 3: the writable file is found and the read-only one is not.
    EXPECT_EXIT(
        {
            if (!testing_support::DropPrivileges()) {
                ::_exit(100);
            }
            const bool writable = util::FileExists(dir_ / "writable");
            const bool readOnly = util::FileExists(dir_ / "file");
            ::_exit((writable ? 1 : 0) + (readOnly ? 0 : 2));
        },
        testing::ExitedWithCode(3), "");
}

}  // namespace
