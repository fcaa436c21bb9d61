// Trust and own keys, right after every change, against the real gpg: the
// validity that a removed key leaves behind, a secret key brought in from
// GnuPG, a secret key that GnuPG cannot use, and a pass phrase mistyped.

#include <gtest/gtest.h>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using Trust = KeyDirTest;

constexpr const char* kNotCertified = "not certified by anyone you trust";

TEST_F(Trust, ValidityIsRecomputedAfterAKeyIsRemoved) {
    ASSERT_EQ(runPgp(dir, {"-ke", "bob"}, "4\n").exitCode, 0);
    Outcome removed = runPgp(dir, {"-kr", "bob"}, "y\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    writeFile(path("m.txt"), "to myself\n");
    Outcome sealed = runPgp(dir, {"+batchmode", "-e", "m.txt", "alice"});
    EXPECT_EQ(sealed.exitCode, 0) << sealed.output;
    EXPECT_FALSE(has(sealed.output, kNotCertified)) << sealed.output;
    EXPECT_TRUE(has(gpg({"--list-keys", "alice@example.org"}).output, "pub:u:"));
}

// The packets of a key block, each whole (header and body), in order.
std::vector<std::string> packetsOf(const std::string& d) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < d.size()) {
        unsigned c = static_cast<unsigned char>(d[at]);
        size_t header = 0, length = 0;
        auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(d[i])); };
        if (c & 0x40) {
            size_t o1 = byte(at + 1);
            if (o1 < 192) {
                header = 2, length = o1;
            } else if (o1 < 224) {
                header = 3, length = ((o1 - 192) << 8) + byte(at + 2) + 192;
            } else {
                header = 6,
                length = byte(at + 2) << 24 | byte(at + 3) << 16 | byte(at + 4) << 8 | byte(at + 5);
            }
        } else {
            size_t bytes = size_t{1} << (c & 3);
            header = 1 + bytes;
            for (size_t i = 0; i < bytes; ++i) {
                length = length << 8 | byte(at + 1 + i);
            }
        }
        out.push_back(d.substr(at, header + length));
        at += header + length;
    }
    return out;
}

TEST_F(Trust, SecretKeyBroughtFromGnuPGIsOnesOwn) {
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Dave <dave@example.org>",
                               "default", "default", "0"})
                  .exitCode,
              0);
    writeFile(path("dave.sec"), runGpg(gpgHome, {"--export-secret-keys", "dave"}).output);
    Outcome added = runPgp(dir, {"-ka", "dave.sec", "secring.pgp"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    writeFile(path("m.txt"), "to dave\n");
    Outcome sealed = runPgp(dir, {"+batchmode", "-e", "m.txt", "dave"});
    EXPECT_EQ(sealed.exitCode, 0) << sealed.output;
    EXPECT_FALSE(has(sealed.output, kNotCertified)) << sealed.output;
    EXPECT_TRUE(has(runPgp(dir, {"-kv", "dave", "secring.pgp"}).output, "Dave"));
}

TEST_F(Trust, SecretKeyThatGnuPGCannotUseIsNotAdded) {
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Eve <eve@example.org>",
                               "ed25519", "sign", "0"})
                  .exitCode,
              0);
    auto packets = packetsOf(runGpg(gpgHome, {"--export-secret-keys", "eve"}).output);
    ASSERT_EQ(packets.size(), 3u);  // secret key, user id, self-signature
    writeFile(path("eve.sec"), packets[0] + packets[1]);
    std::string before = readFile(path("secring.pgp"));
    Outcome added = runPgp(dir, {"-ka", "eve.sec", "secring.pgp"});
    EXPECT_NE(added.exitCode, 0) << added.output;
    EXPECT_TRUE(has(added.output, "add its public key first")) << added.output;
    EXPECT_FALSE(has(added.output, ": added.")) << added.output;
    EXPECT_EQ(readFile(path("secring.pgp")), before);
}

// A secret key that GnuPG cannot use, before one it can: the one is refused,
// the other added with its public key (gpg breaks off an import at such a
// key, so it must not see it again).
TEST_F(Trust, UnusableSecretKeyBeforeAGoodOneLeavesTheGoodOneAdded) {
    for (const char* uid : {"Eve <eve@example.org>", "Fay <fay@example.org>"}) {
        ASSERT_EQ(
            runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", uid, "ed25519", "sign", "0"})
                .exitCode,
            0);
    }
    auto eve = packetsOf(runGpg(gpgHome, {"--export-secret-keys", "eve"}).output);
    ASSERT_EQ(eve.size(), 3u);  // secret key, user id, self-signature
    writeFile(path("two.sec"),
              eve[0] + eve[1] + runGpg(gpgHome, {"--export-secret-keys", "fay"}).output);
    Outcome added = runPgp(dir, {"-ka", "two.sec", "secring.pgp"});
    EXPECT_EQ(added.exitCode, 0) << added.output;
    EXPECT_TRUE(has(added.output, "add its public key first")) << added.output;
    EXPECT_TRUE(has(added.output, "\"Fay <fay@example.org>\": added.")) << added.output;
    EXPECT_TRUE(has(runPgp(dir, {"-kv", "fay", "secring.pgp"}).output, "Fay"));
    EXPECT_TRUE(has(runPgp(dir, {"-kv", "fay"}).output, "Fay"));
    EXPECT_FALSE(has(runPgp(dir, {"-kv", "eve", "secring.pgp"}).output, "Eve"));
}

// A file with no secret key, added to secring.pgp, is refused as such and
// changes nothing.
TEST_F(Trust, PublicKeysAloneAreNotAddedToTheSecretKeyring) {
    std::string before = snapshot(dir);
    Outcome none = runPgp(dir, {"-ka", root("bob/bobkey.pgp"), "secring.pgp"});
    EXPECT_NE(none.exitCode, 0) << none.output;
    EXPECT_TRUE(has(none.output, "holds no secret key for " + dir + "/secring.pgp")) << none.output;
    EXPECT_FALSE(has(none.output, ": added.")) << none.output;
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Trust, WrongPassPhraseOnTheTerminalIsAskedAgain) {
    writeFile(path("m.txt"), "asked twice\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    LivePgp pgp(dir, {"m.pgp", "-o", "back.txt"});
    ASSERT_TRUE(pgp.waitFor("Enter pass phrase:")) << pgp.shown();
    pgp.type("not it\r");
    ASSERT_TRUE(pgp.waitFor("try again.\r\nYou need a pass phrase")) << pgp.shown();
    ASSERT_TRUE(
        pgp.waitFor("try again.\r\nYou need a pass phrase to unlock the secret key for"
                    "\r\n\"Alice Smith <alice@example.org>\""))
        << pgp.shown();
    pgp.type(kAlicePass + "\r");
    Outcome out = pgp.finish();
    EXPECT_EQ(out.exitCode, 0) << out.output;
    EXPECT_EQ(readFile(path("back.txt")), "asked twice\n");

    // One line from PGPPASSFD is one try.
    Outcome once = runPgp(dir, {"m.pgp", "-o", "again.txt"}, "", {"not it", kAlicePass});
    EXPECT_NE(once.exitCode, 0) << once.output;
    EXPECT_FALSE(exists(path("again.txt")));
}

}  // namespace
}  // namespace pgptest
