// Memory stays bounded whatever the size of the text: filter mode goes
// through a private spool file, a text only to be shown has a limit. Each
// run is measured by its peak resident memory (wait4's ru_maxrss): large
// texts of zeros, compressed, come from small inputs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using Memory = KeyDirTest;

constexpr off_t kLarge = off_t{100} << 20;  // bytes of text
constexpr off_t kShownTooLarge = off_t{17} << 20;
constexpr long kPeakLimitKib = 64 * 1024;

// A file of `size` zeros that takes no room on disk.
void makeZeros(const std::string& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

off_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(Memory, FilterModeHoldsNoTextInMemory) {
    makeZeros(path("zeros"), kLarge);
    ASSERT_EQ(gpg({"--trust-model", "always", "-z", "9", "--compress-algo", "zlib", "-e", "-r",
                   "alice", "-o", path("zeros.pgp"), path("zeros")})
                  .exitCode,
              0);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::vector<std::string> pass;
    };
    const Case cases[] = {
        {{"-fe", "alice"}, "zeros", {}},
        {{"-fs"}, "zeros", {kAlicePass}},
        {{"-f"}, "zeros.pgp", {kAlicePass}},
    };
    for (const auto& c : cases) {
        MeasuredOutcome run = runPgpMeasured(dir, c.args, path(c.input), path("out"), c.pass);
        EXPECT_EQ(run.exitCode, 0) << c.args[0] << run.terminal;
        EXPECT_LT(run.peakKib, kPeakLimitKib) << c.args[0];
        if (c.args[0] == "-f") {
            EXPECT_EQ(sizeOf(path("out")), kLarge);
        } else {
            EXPECT_GT(sizeOf(path("out")), 0) << c.args[0];
        }
        ::unlink(path("out").c_str());
    }
}

TEST_F(Memory, ATextOnlyToBeShownHasALimit) {
    makeZeros(path("zeros"), kLarge);
    ASSERT_EQ(gpg({"--trust-model", "always", "-z", "9", "--compress-algo", "zlib", "-e", "-r",
                   "alice", "--for-your-eyes-only", "-o", path("bomb.pgp"), path("zeros")})
                  .exitCode,
              0);
    makeZeros(path("zeros"), kShownTooLarge);
    ASSERT_EQ(gpg({"--trust-model", "always", "-z", "9", "--compress-algo", "zlib", "-e", "-r",
                   "alice", "-o", path("plain.pgp"), path("zeros")})
                  .exitCode,
              0);
    ::unlink(path("zeros").c_str());
    struct Case {
        std::vector<std::string> args;
        std::string advice;
    };
    const Case cases[] = {
        {{"bomb.pgp"}, "for your eyes only"},
        {{"-fm"}, "for your eyes only"},  // filter mode, the bomb on standard input
        {{"-m", "plain.pgp"}, "without -m"},
    };
    for (const auto& c : cases) {
        MeasuredOutcome run =
            runPgpMeasured(dir, c.args, path("bomb.pgp"), path("out"), {kAlicePass});
        EXPECT_NE(run.exitCode, 0) << c.args[0];
        EXPECT_TRUE(has(run.terminal, "larger than 16 MB")) << c.args[0] << run.terminal;
        EXPECT_TRUE(has(run.terminal, c.advice)) << c.args[0] << run.terminal;
        EXPECT_LT(run.peakKib, kPeakLimitKib) << c.args[0];
        EXPECT_EQ(sizeOf(path("out")), 0) << c.args[0];
        EXPECT_FALSE(exists(path("zeros"))) << c.args[0];
    }
}

}  // namespace
}  // namespace pgptest
