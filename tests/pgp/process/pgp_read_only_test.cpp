// A key directory or keyring that cannot be written: commands that change
// nothing work as usual, commands that would change it say so plainly and
// leave every file as it was. When the tests run as root (whom file modes do
// not stop) pgp runs as an unprivileged user.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

// Runs pgp against a key directory whose mode bits forbid writing and compares a snapshot of it
// from before the commands with one from after. SetUp prepares a message and a key file and hands
// both directories to the user pgp will run as. Each test then takes write permission away,
// snapshots the directory and calls Run. That order matters because a snapshot records mode bits
// as well as content hashes, so a later chmod would itself count as a change.
class ReadOnlyKeys : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Gives nobody's id when the tests run as root and 0 otherwise; 0 tells both giveTo and
        // runPgp to leave the user alone.
        user = unprivilegedUser();
        work = makeTempDir("pgpo-");
        writeFile(work + "/note.txt", "read-only keys still read\n");
        // Runs before the directories change hands, without a switch of user. PGPPATH has to be
        // given because runPgp otherwise points it at the working directory, and the keys are in
        // `dir`.
        ASSERT_EQ(runPgp(work, {"-e", "note.txt", "alice"}, "",
                         PgpOptions{{}, 0, {"PGPPATH=" + dir}, "", {}})
                      .exitCode,
                  0);
        writeFile(work + "/bobkey.pgp", readFile(root("bob/bobkey.pgp")));
        // Comes after the last write, so that the files made above change owner too.
        giveTo(dir, user);
        giveTo(work, user);
    }
    void TearDown() override {
        if (dir.empty()) {
            return;
        }
        ::chmod(dir.c_str(), 0700);
        // The directory has its write bit back by now; without it an ordinary user could not
        // delete the entries inside.
        removeTree(work);
        KeyDirTest::TearDown();
    }
    void makeReadOnly() {
        for (const char* name : {"pubring.pgp", "secring.pgp", "trustdb.gpg"}) {
            ::chmod(path(name).c_str(), 0400);
        }
        ::chmod(dir.c_str(), 0500);
    }
    // pgp as the test's user, in `cwd`, with the key directory as PGPPATH.
    Outcome Run(const std::string& cwd, const std::vector<std::string>& args,
                const std::string& answers = "", std::vector<std::string> passphrases = {}) {
        return runPgp(cwd, args, answers,
                      PgpOptions{std::move(passphrases), user, {"PGPPATH=" + dir}, "", {}});
    }

    uid_t user = 0;
    std::string work;
};

TEST_F(ReadOnlyKeys, DirectoryServesListingDecryptionAndSigning) {
    makeReadOnly();
    std::string before = snapshot(dir);
    Outcome list = Run(work, {"-kvv"});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(has(list.output, "Alice Smith")) << list.output;
    Outcome secret = Run(work, {"-kv", path("secring.pgp")});
    EXPECT_EQ(secret.exitCode, 0) << secret.output;
    // The output goes to `work`, which stays writable, so only access to the keys is being tested.
    Outcome read = Run(work, {"note.pgp", "-o", "back.txt"}, "", {kAlicePass});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(readFile(work + "/back.txt"), "read-only keys still read\n");
    Outcome sign = Run(work, {"-sta", "note.txt"}, "", {kAlicePass});
    EXPECT_EQ(sign.exitCode, 0) << sign.output;
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(ReadOnlyKeys, ChangesAreRefusedPlainly) {
    makeReadOnly();
    std::string before = snapshot(dir);
    const std::vector<std::string> changes[] = {
        {"-kd", "bob"}, {"-ke", "bob"}, {"-kr", "bob"}, {"-ka", "bobkey.pgp"}};
    for (const auto& args : changes) {
        Outcome refused = Run(work, args, "y\n3\n");
        EXPECT_NE(refused.exitCode, 0) << args[0] << refused.output;
        EXPECT_TRUE(has(refused.output, "Cannot write")) << args[0] << refused.output;
        // Compared inside the loop so that a failure names the command that made the change.
        EXPECT_EQ(snapshot(dir), before) << args[0];
    }
}

TEST_F(ReadOnlyKeys, ReadOnlyKeyringFileIsLeftUntouched) {
    ::chmod(path("pubring.pgp").c_str(), 0444);
    // Only the keyring file is read-only here. The directory still allows files to be created and
    // renamed, so a new file could be put in the keyring's place despite its mode; the snapshot
    // would show that.
    std::string before = snapshot(dir);
    Outcome off = Run(dir, {"-kd", "bob"}, "y\n");
    EXPECT_NE(off.exitCode, 0) << off.output;
    EXPECT_TRUE(has(off.output, "pubring.pgp: Permission denied")) << off.output;
    Outcome certify = Run(dir, {"-ks", "bob"}, "y\n", {kAlicePass});
    EXPECT_NE(certify.exitCode, 0) << certify.output;
    EXPECT_TRUE(has(certify.output, "Cannot write")) << certify.output;
    EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
}  // namespace pgptest
