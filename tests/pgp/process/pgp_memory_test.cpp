// Memory stays bounded whatever the size of the text: filter mode goes
// through a private spool file, a text only to be shown has a limit, and so
// has a file of keys. Each run is measured by its peak resident memory
// (wait4's ru_maxrss, its gpg children's included): large texts of zeros,
// compressed, come from small inputs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pgp/process/key_dir_fixture.h"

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

// The peak is pgp's own: the memory of the test that starts it is not
// counted, however much that holds.
TEST_F(Memory, ThePeakMeasuredIsPgpsOwn) {
    const std::string held(size_t{128} << 20, 'x');  // every page written, so resident
    writeFile(path("empty"), "");
    MeasuredOutcome run = runPgpMeasured(dir, {"-kv"}, path("empty"), path("out"), {});
    EXPECT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_GT(run.peakKib, 0);
    EXPECT_LT(run.peakKib, kPeakLimitKib);
    EXPECT_EQ(held.back(), 'x');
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

// A real key followed by 200 MB of zeros looks like keys from its start: on
// standard input (spooled first) and named alike, it is refused with the
// limit named, never read whole into memory, and the keyring stays as it is.
TEST_F(Memory, AKeyFileHasALimit) {
    writeFile(path("keys"), readFile(path("pubring.pgp")));
    {
        int fd = ::open(path("keys").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{200} << 20), 0);
        ::close(fd);
    }
    const std::string ring = readFile(path("pubring.pgp"));
    struct Case {
        std::vector<std::string> args;
    } cases[] = {
        {{"-f"}},
        {{"-kaf"}},
        {{"-ka", "keys"}},
        {{"keys"}},
    };
    for (const auto& c : cases) {
        MeasuredOutcome run = runPgpMeasured(dir, c.args, path("keys"), path("out"), {});
        EXPECT_EQ(run.exitCode, 1) << c.args[0] << run.terminal;
        EXPECT_TRUE(has(run.terminal, "larger than 16 MiB, more than pgp reads at once"))
            << c.args[0] << run.terminal;
        EXPECT_LT(run.peakKib, kPeakLimitKib) << c.args[0];
        EXPECT_EQ(readFile(path("pubring.pgp")), ring) << c.args[0];
        EXPECT_EQ(sizeOf(path("out")), 0) << c.args[0];
        ::unlink(path("out").c_str());
    }
}

// Up to its limit a key file is read and its keys added, in bounded memory:
// Alice's armoured key, then nearly 16 MiB of armour lines of zeros.
TEST_F(Memory, AKeyFileUpToTheLimitIsAddedInBoundedMemory) {
    Outcome key = gpg({"--export", "--armor", "alice"});
    ASSERT_EQ(key.exitCode, 0);
    std::string file = key.output;
    const std::string zeros = std::string(64, 'A') + "\n";
    while (file.size() + zeros.size() < (size_t{16} << 20) - 64) {
        file += zeros;
    }
    file += "-----END PGP PUBLIC KEY BLOCK-----\n";
    writeFile(path("keys.asc"), file);
    std::string fresh = makeTempDir("pgpn-");
    MeasuredOutcome run = runPgpMeasured(fresh, {"-kaf"}, path("keys.asc"), path("out"), {});
    EXPECT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_TRUE(has(run.terminal, "\"Alice Smith <alice@example.org>\": added.")) << run.terminal;
    EXPECT_LT(run.peakKib, kPeakLimitKib);
    removeTree(fresh);
}

}  // namespace
}  // namespace pgptest
