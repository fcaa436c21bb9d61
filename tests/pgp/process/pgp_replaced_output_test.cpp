#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pgp/process/pgp_runner.h"

// Decrypting over a symbolic link that another user planted where the output
// goes gives that user nothing: the output is refused, the file the link
// points at keeps its contents, and no plaintext is left beside it.

namespace {

using namespace pgptest;

constexpr uid_t kNobody = 65534;

TEST(ReplacedOutput, AnotherUsersSymbolicLinkIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant another user's link";
    }
    std::string dir = makeTempDir("pgpo-");
    writeFile(dir + "/letter.txt", "the plaintext\n");
    ASSERT_EQ(runPgp(dir, {"-c", "letter.txt"}, "", {"shared secret"}).exitCode, 0);
    writeFile(dir + "/victim", "theirs\n");
    ASSERT_EQ(::chown((dir + "/victim").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::symlink("victim", (dir + "/out.txt").c_str()), 0);
    ASSERT_EQ(::lchown((dir + "/out.txt").c_str(), kNobody, kNobody), 0);
    std::string before = snapshot(dir);

    Outcome run = runPgp(dir, {"+force", "letter.pgp", "-o", "out.txt"}, "", {"shared secret"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("out.txt: is a symbolic link owned by another user"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(snapshot(dir), before);
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/out.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    removeTree(dir);
}

}  // namespace
