// Where the keys live when no keyring is named: PGPPATH, else ~/.pgp, made
// (mode 0700) by the first key added; nothing written into the current
// directory by a listing; -kx naming the full path it wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using KeyPlace = KeyDirTest;

int mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST_F(KeyPlace, HomeDotPgpIsTheDefaultAndMadeByTheFirstKeyAdded) {
    std::string home = makeTempDir("pgph-"), here = makeTempDir("pgpc-");
    writeFile(here + "/bob.asc", readFile(root("bob/bobkey.pgp")));
    PgpOptions unset;
    unset.env = {"HOME=" + home, "PGPPATH="};
    Outcome none = runPgp(here, {"-kv"}, "", unset);
    EXPECT_NE(none.exitCode, 0);
    EXPECT_TRUE(has(none.output, "no key directory " + home + "/.pgp yet")) << none.output;
    EXPECT_FALSE(exists(home + "/.pgp"));
    struct Case {
        std::vector<std::string> env;
        std::string keyDir;
    };
    const Case cases[] = {
        {{"HOME=" + home, "PGPPATH="}, home + "/.pgp"},  // empty PGPPATH counts as unset
        {{"HOME=" + home, "PGPPATH=" + dir}, dir},
    };
    for (const auto& c : cases) {
        PgpOptions o;
        o.env = c.env;
        std::string before = snapshot(here);
        Outcome add = runPgp(here, {"-ka", "bob.asc"}, "", o);
        EXPECT_EQ(add.exitCode, 0) << add.output;
        Outcome list = runPgp(here, {"-kv"}, "", o);
        EXPECT_EQ(list.exitCode, 0) << list.output;
        EXPECT_TRUE(has(list.output, c.keyDir + "/pubring.pgp")) << list.output;
        EXPECT_TRUE(has(list.output, "Bob Jones")) << list.output;
        EXPECT_EQ(snapshot(here), before) << "nothing is written here";
    }
    EXPECT_EQ(mode(home + "/.pgp"), 0700);
    EXPECT_FALSE(exists(here + "/pubring.pgp"));

    // -kx says where it wrote, in full.
    PgpOptions o;
    o.env = {"HOME=" + home, "PGPPATH=" + dir};
    Outcome extract = runPgp(here, {"-kx", "bob", "out"}, "", o);
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_TRUE(has(extract.output, here + "/out.pgp")) << extract.output;
    removeTree(home);
    removeTree(here);
}

TEST_F(KeyPlace, ListingAnEmptyDirectoryLeavesNothingBehind) {
    std::string empty = makeTempDir("pgpe-");
    Outcome list = runPgp(empty, {"-kv"});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_EQ(snapshot(empty), "");
    removeTree(empty);
}

// A listing that cannot be delivered, or of a keyring that is not there, fails.
TEST_F(KeyPlace, ListingThatCannotBeShownFails) {
    PgpOptions full;
    full.standardOutput = "/dev/full";
    Outcome toFull = runPgp(dir, {"-kv"}, "", full);
    EXPECT_NE(toFull.exitCode, 0) << toFull.output;
    EXPECT_TRUE(has(toFull.output, "Cannot write the listing")) << toFull.output;

    Outcome missing = runPgp(dir, {"-kv", "other.pgp"});
    EXPECT_NE(missing.exitCode, 0) << missing.output;
    EXPECT_TRUE(has(missing.output, "There is no keyring " + dir + "/other.pgp")) << missing.output;
    EXPECT_FALSE(exists(path("other.pgp")));
}

}  // namespace
}  // namespace pgptest
