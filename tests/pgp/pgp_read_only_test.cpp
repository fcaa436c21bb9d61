// A key directory or keyring that cannot be written: commands that change
// nothing work as usual, commands that would change it say so plainly and
// leave every file as it was. When the tests run as root (whom file modes do
// not stop) pgp runs as an unprivileged user.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pgp/key_dir_fixture.h"

namespace pgptest {
namespace {

class ReadOnlyKeys : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        user_ = UnprivilegedUser();
        work_ = MakeTempDir("pgpo-");
        WriteFile(work_ + "/note.txt", "read-only keys still read\n");
        ASSERT_EQ(RunPgp(work_, {"-e", "note.txt", "alice"}, "",
                         PgpOptions{{}, 0, {"PGPPATH=" + dir_}, "", {}})
                      .exitCode,
                  0);
        WriteFile(work_ + "/bobkey.pgp", ReadFile(Root("bob/bobkey.pgp")));
        GiveTo(dir_, user_);
        GiveTo(work_, user_);
    }
    void TearDown() override {
        ::chmod(dir_.c_str(), 0700);
        RemoveTree(work_);
        KeyDirTest::TearDown();
    }
    void MakeReadOnly() {
        for (const char* name : {"pubring.pgp", "secring.pgp", "trustdb.gpg"})
            ::chmod(Path(name).c_str(), 0400);
        ::chmod(dir_.c_str(), 0500);
    }
    // pgp as the test's user, in `cwd`, with the key directory as PGPPATH.
    Outcome Run(const std::string& cwd, const std::vector<std::string>& args,
                const std::string& answers = "", std::vector<std::string> passphrases = {}) {
        return RunPgp(cwd, args, answers,
                      PgpOptions{std::move(passphrases), user_, {"PGPPATH=" + dir_}, "", {}});
    }

    uid_t user_ = 0;
    std::string work_;
};

TEST_F(ReadOnlyKeys, DirectoryServesListingDecryptionAndSigning) {
    MakeReadOnly();
    std::string before = Snapshot(dir_);
    Outcome list = Run(work_, {"-kvv"});
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(Has(list.output, "Alice Smith")) << list.output;
    Outcome secret = Run(work_, {"-kv", Path("secring.pgp")});
    EXPECT_EQ(secret.exitCode, 0) << secret.output;
    Outcome read = Run(work_, {"note.pgp", "-o", "back.txt"}, "", {kAlicePass});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(ReadFile(work_ + "/back.txt"), "read-only keys still read\n");
    Outcome sign = Run(work_, {"-sta", "note.txt"}, "", {kAlicePass});
    EXPECT_EQ(sign.exitCode, 0) << sign.output;
    EXPECT_EQ(Snapshot(dir_), before);
}

TEST_F(ReadOnlyKeys, ChangesAreRefusedPlainly) {
    MakeReadOnly();
    std::string before = Snapshot(dir_);
    const std::vector<std::string> changes[] = {
        {"-kd", "bob"}, {"-ke", "bob"}, {"-kr", "bob"}, {"-ka", "bobkey.pgp"}};
    for (const auto& args : changes) {
        Outcome refused = Run(work_, args, "y\n3\n");
        EXPECT_NE(refused.exitCode, 0) << args[0] << refused.output;
        EXPECT_TRUE(Has(refused.output, "Cannot write")) << args[0] << refused.output;
        EXPECT_EQ(Snapshot(dir_), before) << args[0];
    }
}

TEST_F(ReadOnlyKeys, ReadOnlyKeyringFileIsLeftUntouched) {
    ::chmod(Path("pubring.pgp").c_str(), 0444);
    std::string before = Snapshot(dir_);
    Outcome off = Run(dir_, {"-kd", "bob"}, "y\n");
    EXPECT_NE(off.exitCode, 0) << off.output;
    EXPECT_TRUE(Has(off.output, "pubring.pgp: Permission denied")) << off.output;
    Outcome certify = Run(dir_, {"-ks", "bob"}, "y\n", {kAlicePass});
    EXPECT_NE(certify.exitCode, 0) << certify.output;
    EXPECT_TRUE(Has(certify.output, "Cannot write")) << certify.output;
    EXPECT_EQ(Snapshot(dir_), before);
}

}  // namespace
}  // namespace pgptest
