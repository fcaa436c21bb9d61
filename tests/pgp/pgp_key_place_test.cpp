// Where the keys live when no keyring is named: PGPPATH, else ~/.pgp, made
// (mode 0700) by the first key added; nothing written into the current
// directory by a listing; -kx naming the full path it wrote.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

using KeyPlace = KeyDirTest;

int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST_F(KeyPlace, HomeDotPgpIsTheDefaultAndMadeByTheFirstKeyAdded) {
    std::string home = MakeTempDir("pgph-"), here = MakeTempDir("pgpc-");
    WriteFile(here + "/bob.asc", ReadFile(Root("bob/bobkey.pgp")));
    PgpOptions unset;
    unset.env = {"HOME=" + home, "PGPPATH="};
    Outcome none = RunPgp(here, {"-kv"}, "", unset);
    EXPECT_NE(none.exitCode, 0);
    EXPECT_TRUE(Has(none.output, "no key directory " + home + "/.pgp yet")) << none.output;
    EXPECT_FALSE(Exists(home + "/.pgp"));
    struct Case {
        std::vector<std::string> env;
        std::string keyDir;
    };
    const Case cases[] = {
        {{"HOME=" + home, "PGPPATH="}, home + "/.pgp"},  // empty PGPPATH counts as unset
        {{"HOME=" + home, "PGPPATH=" + dir_}, dir_},
    };
    for (const auto& c : cases) {
        PgpOptions o;
        o.env = c.env;
        std::string before = Snapshot(here);
        Outcome add = RunPgp(here, {"-ka", "bob.asc"}, "", o);
        EXPECT_EQ(add.exitCode, 0) << add.output;
        Outcome list = RunPgp(here, {"-kv"}, "", o);
        EXPECT_EQ(list.exitCode, 0) << list.output;
        EXPECT_TRUE(Has(list.output, c.keyDir + "/pubring.pgp")) << list.output;
        EXPECT_TRUE(Has(list.output, "Bob Jones")) << list.output;
        EXPECT_EQ(Snapshot(here), before) << "nothing is written here";
    }
    EXPECT_EQ(Mode(home + "/.pgp"), 0700);
    EXPECT_FALSE(Exists(here + "/pubring.pgp"));

    // -kx says where it wrote, in full.
    PgpOptions o;
    o.env = {"HOME=" + home, "PGPPATH=" + dir_};
    Outcome extract = RunPgp(here, {"-kx", "bob", "out"}, "", o);
    EXPECT_EQ(extract.exitCode, 0) << extract.output;
    EXPECT_TRUE(Has(extract.output, here + "/out.pgp")) << extract.output;
    RemoveTree(home);
    RemoveTree(here);
}

TEST_F(KeyPlace, ListingAnEmptyDirectoryLeavesNothingBehind) {
    std::string empty = MakeTempDir("pgpe-");
    Outcome list = RunPgp(empty, {"-kv"});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_EQ(Snapshot(empty), "");
    RemoveTree(empty);
}

// A listing that cannot be delivered, or of a keyring that is not there, fails.
TEST_F(KeyPlace, ListingThatCannotBeShownFails) {
    PgpOptions full;
    full.standardOutput = "/dev/full";
    Outcome toFull = RunPgp(dir_, {"-kv"}, "", full);
    EXPECT_NE(toFull.exitCode, 0) << toFull.output;
    EXPECT_TRUE(Has(toFull.output, "Cannot write the listing")) << toFull.output;

    Outcome missing = RunPgp(dir_, {"-kv", "other.pgp"});
    EXPECT_NE(missing.exitCode, 0) << missing.output;
    EXPECT_TRUE(Has(missing.output, "There is no keyring " + dir_ + "/other.pgp"))
        << missing.output;
    EXPECT_FALSE(Exists(Path("other.pgp")));
}

}  // namespace
}  // namespace pgptest
