/*
 * Checks which paths util::FileExists accepts: a file that can be read and written, but not a
 * directory, an empty path, a path with a NUL inside or a read-only file. Each test starts with
 * its own temporary directory holding a one-byte file.
 */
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
        // TempDir has an empty path when mkdtemp fails, and dir / "file" would then name "/file"
        // in the root directory.
        ASSERT_FALSE(dir.path().empty());
        std::ofstream(dir / "file") << "x";
    }
    TempDir dir;
};

TEST_F(FileExistsTest, FindsAFileThatCanBeReadAndWritten) {
    EXPECT_TRUE(util::FileExists(dir / "file"));
}

TEST_F(FileExistsTest, MissingFileAndDirectoryCountAsMissing) {
    // Successful calls need not reset errno, so a value left from earlier would spoil the check
    // below.
    errno = 0;
    EXPECT_FALSE(util::FileExists(dir / "none"));
    EXPECT_FALSE(util::FileExists(dir.path()));
    EXPECT_FALSE(util::FileExists(""));
    EXPECT_EQ(errno, 0) << "a failed test leaves no error behind";
}

TEST_F(FileExistsTest, PathWithNulNamesNoFile) {
    // Cut at the NUL, the path would name the existing file.
    const std::string path = (dir / "file") + std::string(1, '\0') + "more";
    EXPECT_FALSE(util::isUsablePath(path));
    EXPECT_FALSE(util::FileExists(path));
    EXPECT_TRUE(util::isUsablePath(dir / "file"));
}

// The child's exit code adds 1 if the writable file is found and 2 if the read-only one is not: 1
// means both were found, 2 neither, and 100 that privileges could not be dropped.
TEST_F(FileExistsTest, ReadOnlyFileCountsAsMissing) {
    std::ofstream(dir / "writable") << "x";
    // mkdtemp creates the directory with mode 0700; once root is dropped, the child could not
    // reach either file in it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "writable").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "file").c_str(), 0444), 0);
    // Exit code 3: the writable file is found and the read-only one is not.
    EXPECT_EXIT(
        {
            if (!testing_support::dropPrivileges()) {
                ::_exit(100);
            }
            const bool writable = util::FileExists(dir / "writable");
            const bool readOnly = util::FileExists(dir / "file");
            ::_exit((writable ? 1 : 0) + (readOnly ? 0 : 2));
        },
        testing::ExitedWithCode(3), "");
}

}  // namespace
