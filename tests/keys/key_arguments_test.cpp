#include "keys/key_arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "settings/settings.h"

namespace tambrilo {
namespace {

class KeyArgumentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = Settings;
        Settings.DirectoryData.KeyringDir = "/pgp";
    }
    void TearDown() override { Settings = saved_; }

  private:
    TSettings saved_;
};

struct UserIdCase {
    const char* option;
    const char* userId;
    std::uint16_t keyring;
    const char* expected;
};

TEST_F(KeyArgumentsTest, KeyUserIdCommands) {
    const std::vector<UserIdCase> cases = {
        {"-kr ", "alice", PublicKeyring, "-kr alice /pgp/pubring.pgp"},
        {"-kvv ", "", SecretKeyring, "-kvv  /pgp/secring.pgp"},
        {"-kd ", "Alice Smith", PublicKeyring, "-kd Alice Smith /pgp/pubring.pgp"},
        {"-kvv ", "ali*", PublicKeyring, "-kvv ali* /pgp/pubring.pgp"},
        {"-kd ", "bob", SecretKeyring, "-kd bob /pgp/secring.pgp"},
        {"-ke ", "\"Bob B\";-x", PublicKeyring, "-ke \"Bob B\";-x /pgp/pubring.pgp"},
        {"-kvc ", "-kg", PublicKeyring, "-kvc -kg /pgp/pubring.pgp"},
    };
    for (const UserIdCase& c : cases) {
        EXPECT_EQ(KeyUserIdArguments(c.option, {c.userId, c.keyring}), c.expected);
    }
}

TEST_F(KeyArgumentsTest, OnlyFingerprintAndViewRunWithoutAUserId) {
    const TKeyUserIdData empty{"", PublicKeyring};
    for (const char* option : {"-kvc ", "-kvv "}) {
        EXPECT_TRUE(KeyUserIdRuns(option, empty)) << option;
    }
    for (const char* option : {"-kr ", "-kd ", "-ke ", "-kvc", "-KVV "}) {
        EXPECT_FALSE(KeyUserIdRuns(option, empty)) << option;
        EXPECT_TRUE(KeyUserIdRuns(option, {" ", PublicKeyring})) << option;
    }
}

TEST_F(KeyArgumentsTest, KeyringDirectoryAsTheSettingsGiveIt) {
    Settings.DirectoryData.KeyringDir = "/pgp/";
    EXPECT_EQ(KeyUserIdArguments("-kr ", {"a", PublicKeyring}), "-kr a /pgp/pubring.pgp");
    Settings.DirectoryData.KeyringDir = "/my keys";
    EXPECT_EQ(KeyUserIdArguments("-kr ", {"a", PublicKeyring}), "-kr a \"/my keys/pubring.pgp\"");
}

TEST_F(KeyArgumentsTest, AddKeys) {
    EXPECT_EQ(AddKeysArguments("/mail/keys.asc", PublicKeyring),
              "-ka /mail/keys.asc /pgp/pubring.pgp");
    EXPECT_EQ(AddKeysArguments("/work/*.*", SecretKeyring), "-ka /work/*.* /pgp/secring.pgp");
    EXPECT_EQ(AddKeysArguments("/mail/my keys.asc", PublicKeyring),
              "-ka \"/mail/my keys.asc\" /pgp/pubring.pgp");
}

TEST_F(KeyArgumentsTest, SignAndCertify) {
    EXPECT_EQ(SignKeyArguments("-ks ", {"bob", "alice"}), "-ks  bob -u alice");
    EXPECT_EQ(SignKeyArguments("-ks ", {"", "Alice Smith"}), "-ks   -u Alice Smith");
    EXPECT_TRUE(SignKeyRuns("-ks ", {"", "alice"}));
    EXPECT_FALSE(SignKeyRuns("-ks ", {"bob", ""}));
    EXPECT_TRUE(SignKeyRuns("-kx ", {"bob", ""}));
}

TEST_F(KeyArgumentsTest, ExtractRepeatsTheUserIdAsTheKeyFile) {
    EXPECT_EQ(ExtractKeyArguments({"alice", PublicKeyring}), "-kxa alice alice /pgp/pubring.pgp");
    EXPECT_EQ(ExtractKeyArguments({"Alice Smith", SecretKeyring}),
              "-kxa Alice Smith Alice Smith /pgp/secring.pgp");
}

TEST_F(KeyArgumentsTest, NothingIsCutWithALongKeyringDirectory) {
    const std::string userId(80, 'u');
    const std::string dir = "/" + std::string(100, 'k');
    const char* before = std::getenv("PGPPATH");
    const std::string saved = before != nullptr ? before : "";
    Settings.DirectoryData.KeyringDir.clear();
    Settings.DirectoryData.PgpDir.clear();
    ::setenv("PGPPATH", dir.c_str(), 1);
    const std::string arguments = ExtractKeyArguments({userId, PublicKeyring});
    before != nullptr ? ::setenv("PGPPATH", saved.c_str(), 1) : ::unsetenv("PGPPATH");
    EXPECT_EQ(arguments, "-kxa " + userId + " " + userId + " " + dir + "/pubring.pgp");
}

}  // namespace
}  // namespace tambrilo
