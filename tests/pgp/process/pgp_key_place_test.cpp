// Where the keys live when no keyring is named: PGPPATH, else ~/.pgp, made
// (mode 0700) by the first key added; nothing written into the current
// directory by a listing; -kx naming the full path it wrote, and never
// writing over the key directory's own files; keyrings behind symbolic links
// read but never replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pgp/process/key_dir_fixture.h"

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

// -kx writes no key over the key directory's own files, +force or not, and
// asks nothing about overwriting them.
TEST_F(KeyPlace, ExtractNeverWritesOverTheKeyDirectorysOwnFiles) {
    struct Case {
        std::vector<std::string> args;
        std::string cwd;  // "" for the key directory
    };
    std::string elsewhere = makeTempDir("pgpo-");
    const Case cases[] = {
        {{"-kx", "bob", "secring"}, ""},  // ".pgp" is added
        {{"-kx", "bob", "trustdb.gpg"}, ""},
        {{"+force", "-kx", "bob", "trustdb.gpg"}, ""},
        {{"+force", "-kxa", "bob", path("secring.pgp")}, elsewhere},
        {{"+force", "-kx", "bob", path(".secring.pgp.new")}, elsewhere},
    };
    for (const auto& c : cases) {
        std::string before = snapshot(dir);
        PgpOptions o;
        o.env = {"PGPPATH=" + dir};
        Outcome run = runPgp(c.cwd.empty() ? dir : c.cwd, c.args, "y\n", o);
        std::string what = c.args[c.args.size() - 1];
        EXPECT_NE(run.exitCode, 0) << what << run.output;
        EXPECT_TRUE(has(run.output, "would be a file of the key directory itself")) << run.output;
        EXPECT_FALSE(has(run.output, "Overwrite")) << run.output;
        EXPECT_EQ(snapshot(dir), before) << what;
    }
    EXPECT_EQ(snapshot(elsewhere), "");
    removeTree(elsewhere);
}

// A keyring kept elsewhere behind a symbolic link (secring.pgp on a stick) is
// read through it; a command that would change it refuses, naming the link,
// its target and the directory to use instead, and the link stays a link.
TEST_F(KeyPlace, KeyringBehindASymbolicLinkIsReadButNeverReplaced) {
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Carol <carol@example.org>",
                               "ed25519", "default", "0"})
                  .exitCode,
              0);
    writeFile(path("carol.asc"), runGpg(gpgHome, {"--armor", "--export", "carol"}).output);
    std::string media = makeTempDir("pgpm-");
    struct Case {
        std::string ring;
        std::vector<std::string> read;
        std::string readShows;
        std::vector<std::string> change;
        std::string answers;
    };
    const Case cases[] = {
        {"pubring.pgp", {"-kvv"}, "Bob Jones", {"-ka", "carol.asc"}, ""},
        {"secring.pgp",
         {"-kv", "secring.pgp"},
         "Alice Smith",
         {"-kg"},
         "\nCarol <carol@example.org>\n"},
        {"trustdb.gpg", {"-kv", "bob"}, "Bob Jones", {"-kd", "bob"}, "y\n"},
    };
    for (const auto& c : cases) {
        const std::string link = path(c.ring), target = media + "/" + c.ring;
        ASSERT_EQ(::rename(link.c_str(), target.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        const std::string held = readFile(target);
        Outcome read = runPgp(dir, c.read);
        EXPECT_EQ(read.exitCode, 0) << c.ring << read.output;
        EXPECT_TRUE(has(read.output, c.readShows)) << c.ring << read.output;

        Outcome change = runPgp(dir, c.change, c.answers, {"carol pass"});
        EXPECT_NE(change.exitCode, 0) << c.ring << change.output;
        EXPECT_TRUE(has(change.output, link + " is a symbolic link to " + target)) << change.output;
        EXPECT_TRUE(has(change.output, "make " + media + " the key directory")) << change.output;
        struct stat st {};
        EXPECT_TRUE(::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << c.ring;
        EXPECT_EQ(readFile(target), held) << c.ring;
        EXPECT_FALSE(has(readFile(path("pubring.pgp")), "Carol")) << c.ring;
        ::unlink(link.c_str());
        ASSERT_EQ(::rename(target.c_str(), link.c_str()), 0);
    }
    removeTree(media);
}

}  // namespace
}  // namespace pgptest
