/*
 * Checks the argument strings built for pgp's key commands and the predicates that decide whether
 * a command runs with the answers given. The fixture sets the keyring directory to /pgp, which the
 * expected strings rely on; tests that need another directory change Settings first. User ids go
 * in exactly as given, while a path with a blank is quoted.
 */
#include "keys/key_arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "harness/headless_shell.h"
#include "settings/settings.h"

namespace tambrilo {
namespace {

class KeyArgumentsTest : public ::testing::Test {
  protected:
    // Runs after settings_ has been constructed, so this directory is the one the tests see.
    void SetUp() override { Settings.DirectoryData.KeyringDir = "/pgp"; }

  private:
    ::testing_support::SettingsRecords settings_;
};

struct UserIdCase {
    const char* option;
    const char* userId;
    std::uint16_t keyring;
    const char* expected;
};

// An empty user id keeps its separating blank, hence the two blanks in "-kvv  /pgp/secring.pgp".
TEST_F(KeyArgumentsTest, KeyUserIdCommands) {
    const std::vector<UserIdCase> cases = {
        {"-kr ", "alice", kPublicKeyring, "-kr alice /pgp/pubring.pgp"},
        {"-kvv ", "", kSecretKeyring, "-kvv  /pgp/secring.pgp"},
        {"-kd ", "Alice Smith", kPublicKeyring, "-kd Alice Smith /pgp/pubring.pgp"},
        {"-kvv ", "ali*", kPublicKeyring, "-kvv ali* /pgp/pubring.pgp"},
        {"-kd ", "bob", kSecretKeyring, "-kd bob /pgp/secring.pgp"},
        {"-ke ", "\"Bob B\";-x", kPublicKeyring, "-ke \"Bob B\";-x /pgp/pubring.pgp"},
        {"-kvc ", "-kg", kPublicKeyring, "-kvc -kg /pgp/pubring.pgp"},
    };
    for (const UserIdCase& c : cases) {
        EXPECT_EQ(keyUserIdArguments(c.option, {c.userId, c.keyring}), c.expected);
    }
}

TEST_F(KeyArgumentsTest, OnlyFingerprintAndViewRunWithoutAUserId) {
    const TKeyUserIdData empty{"", kPublicKeyring};
    for (const char* option : {"-kvc ", "-kvv "}) {
        EXPECT_TRUE(keyUserIdRuns(option, empty)) << option;
    }
    // The option is compared exactly: without the trailing blank or in capitals it is not one of
    // the two exceptions. A single blank already counts as a user id.
    for (const char* option : {"-kr ", "-kd ", "-ke ", "-kvc", "-KVV "}) {
        EXPECT_FALSE(keyUserIdRuns(option, empty)) << option;
        EXPECT_TRUE(keyUserIdRuns(option, {" ", kPublicKeyring})) << option;
    }
}

TEST_F(KeyArgumentsTest, KeyringDirectoryAsTheSettingsGiveIt) {
    // A trailing slash is not doubled.
    Settings.DirectoryData.KeyringDir = "/pgp/";
    EXPECT_EQ(keyUserIdArguments("-kr ", {"a", kPublicKeyring}), "-kr a /pgp/pubring.pgp");
    Settings.DirectoryData.KeyringDir = "/my keys";
    EXPECT_EQ(keyUserIdArguments("-kr ", {"a", kPublicKeyring}), "-kr a \"/my keys/pubring.pgp\"");
}

TEST_F(KeyArgumentsTest, AddKeys) {
    EXPECT_EQ(addKeysArguments("/mail/keys.asc", kPublicKeyring),
              "-ka /mail/keys.asc /pgp/pubring.pgp");
    EXPECT_EQ(addKeysArguments("/work/*.*", kSecretKeyring), "-ka /work/*.* /pgp/secring.pgp");
    EXPECT_EQ(addKeysArguments("/mail/my keys.asc", kPublicKeyring),
              "-ka \"/mail/my keys.asc\" /pgp/pubring.pgp");
}

TEST_F(KeyArgumentsTest, SignAndCertify) {
    // One blank between words, whichever user id is missing.
    EXPECT_EQ(signKeyArguments("-ks ", {"bob", "alice"}), "-ks bob -u alice");
    EXPECT_EQ(signKeyArguments("-ks ", {"", "Alice Smith"}), "-ks -u Alice Smith");
    // Without an own user id the key store's default key signs: no "-u".
    EXPECT_EQ(signKeyArguments("-ks ", {"bob", ""}), "-ks bob");
    EXPECT_EQ(signKeyArguments("-ks", {"bob", ""}), "-ks bob");
    // For "-ks " the own user id decides, not the one to be signed; "-kx " runs without it.
    EXPECT_TRUE(signKeyRuns("-ks ", {"", "alice"}));
    EXPECT_FALSE(signKeyRuns("-ks ", {"bob", ""}));
    EXPECT_TRUE(signKeyRuns("-kx ", {"bob", ""}));
}

TEST_F(KeyArgumentsTest, ExtractRepeatsTheUserIdAsTheKeyFile) {
    EXPECT_EQ(extractKeyArguments({"alice", kPublicKeyring}), "-kxa alice alice /pgp/pubring.pgp");
    EXPECT_EQ(extractKeyArguments({"Alice Smith", kSecretKeyring}),
              "-kxa Alice Smith Alice Smith /pgp/secring.pgp");
}

// The result is 280 characters long: 5 for "-kxa ", twice 81 for the user id and its blank, 101
// for the directory and 12 for "/pubring.pgp".
TEST_F(KeyArgumentsTest, NothingIsCutWithALongKeyringDirectory) {
    const std::string userId(80, 'u');
    const std::string dir = "/" + std::string(100, 'k');
    const char* before = std::getenv("PGPPATH");
    const std::string saved = before != nullptr ? before : "";
    // With both directories empty, the keyring's path comes from PGPPATH.
    Settings.DirectoryData.KeyringDir.clear();
    Settings.DirectoryData.PgpDir.clear();
    ::setenv("PGPPATH", dir.c_str(), 1);
    const std::string arguments = extractKeyArguments({userId, kPublicKeyring});
    // Restored before the check, from a copy because setenv may invalidate getenv's pointer. A
    // variable that was unset is unset again, not left empty.
    before != nullptr ? ::setenv("PGPPATH", saved.c_str(), 1) : ::unsetenv("PGPPATH");
    EXPECT_EQ(arguments, "-kxa " + userId + " " + userId + " " + dir + "/pubring.pgp");
}

}  // namespace
}  // namespace tambrilo
