#include "os/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesOnEveryWayOutAndHandsOver) {
    int raw = -1;
    {
        auto pipe = os::openPipe();
        ASSERT_TRUE(pipe);
        raw = pipe->read.get();
        EXPECT_TRUE(isOpen(raw));
        EXPECT_TRUE(::fcntl(raw, F_GETFD) & FD_CLOEXEC);
        os::UniqueFd moved = std::move(pipe->read);
        EXPECT_FALSE(pipe->read.valid());
        EXPECT_EQ(moved.get(), raw);
        EXPECT_EQ(::write(pipe->write.get(), "x", 1), 1);
        char c = 0;
        EXPECT_EQ(::read(moved.get(), &c, 1), 1);
        EXPECT_EQ(c, 'x');
    }
    EXPECT_FALSE(isOpen(raw));

    os::UniqueFd file = os::openFile("/dev/null", O_RDONLY);
    ASSERT_TRUE(file);
    int first = file.get();
    file = os::openFile("/dev/null", O_RDONLY);  // the old one is closed, not leaked
    EXPECT_NE(file.get(), first);
    EXPECT_FALSE(isOpen(first));
    int kept = file.release();
    EXPECT_FALSE(file.valid());
    EXPECT_TRUE(isOpen(kept));
    ::close(kept);
    EXPECT_FALSE(os::openFile("/nonexistent/x", O_RDONLY).valid());
}

// Closing by hand says whether the system took the close, and leaves nothing
// for the destructor to close again.
TEST(UniqueFd, ClosingByHandReportsTheOutcome) {
    os::UniqueFd file = os::openFile("/dev/null", O_RDONLY);
    ASSERT_TRUE(file);
    const int raw = file.get();
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.valid());
    EXPECT_FALSE(isOpen(raw));
    EXPECT_FALSE(file.close());  // nothing held

    int spare = ::dup(0);
    ASSERT_GE(spare, 0);
    ::close(spare);
    os::UniqueFd stale(spare);  // a number no longer open: the system refuses it
    EXPECT_FALSE(stale.close());
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
