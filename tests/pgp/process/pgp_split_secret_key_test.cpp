// A secret key exported as PGP 5 and later export key pairs: a secret-key
// block without signatures (its self-signatures live with the public key),
// then the public key in an armour block of its own. Added to secring.pgp it
// must stand alone there: listed, and usable for signing; where it cannot be
// completed it is not called added.

#include <gtest/gtest.h>

#include "openpgp/armour.h"
#include "openpgp/packet_reader.h"
#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

// The packets of `block` less its signatures.
std::string withoutSignatures(const std::string& block) {
    std::string out, joined;
    size_t at = 0;
    while (auto p = openpgp::readPacket(block, at, joined)) {
        if (p->tag != 2) {
            out += block.substr(at, p->next - at);
        }
        at = p->next;
    }
    return out;
}

class SplitSecretKey : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        importSecretIntoGpg();
        Outcome secret =
            runGpg(gpgHome, {"--export-secret-keys", "alice@example.org"}, "", kAlicePass);
        ASSERT_EQ(secret.exitCode, 0) << secret.output;
        bareSecret = openpgp::armour(withoutSignatures(secret.output), "PRIVATE KEY BLOCK");
        publicKey = runGpg(gpgHome, {"--armor", "--export", "alice@example.org"}).output;
        fresh = makeTempDir("pgpn-");
        writeFile(fresh + "/m.txt", "signed with the added key\n");
    }
    void TearDown() override {
        removeTree(fresh);
        KeyDirTest::TearDown();
    }
    std::string bareSecret, publicKey, fresh;
};

TEST_F(SplitSecretKey, IsAddedWholeAndUsable) {
    struct Case {
        const char* what;
        bool publicFirst;  // the keyring holds the public key already
        bool inOneFile;    // the public key follows in the same file
    };
    const Case cases[] = {
        {"secret block, then public block", false, true},
        {"the same, public key in the keyring already", true, true},
        {"secret block alone, public key in the keyring", true, false},
    };
    for (const auto& c : cases) {
        removeTree(fresh);
        fresh = makeTempDir("pgpn-");
        writeFile(fresh + "/m.txt", "signed with the added key\n");
        if (c.publicFirst) {
            writeFile(fresh + "/pub.asc", publicKey);
            ASSERT_EQ(runPgp(fresh, {"-ka", "pub.asc"}).exitCode, 0) << c.what;
        }
        writeFile(fresh + "/pair.asc", bareSecret + (c.inOneFile ? publicKey : ""));
        Outcome added = runPgp(fresh, {"-ka", "pair.asc", "secring.pgp"});
        EXPECT_EQ(added.exitCode, 0) << c.what << added.output;
        EXPECT_TRUE(has(added.output, ": added.")) << c.what << added.output;
        Outcome listed = runPgp(fresh, {"-kv", "secring.pgp"});
        EXPECT_TRUE(has(listed.output, "Alice Smith")) << c.what << listed.output;
        Outcome signedOut = runPgp(fresh, {"-s", "m.txt"}, "", {kAlicePass});
        EXPECT_EQ(signedOut.exitCode, 0) << c.what << signedOut.output;
        auto check = keyDirArgs(fresh);
        check.insert(check.end(), {"--status-fd", "1", "--verify", fresh + "/m.pgp"});
        EXPECT_TRUE(has(runGpg(gpgHome, check).output, "GOODSIG")) << c.what;
    }
}

TEST_F(SplitSecretKey, WithoutItsPublicKeyIsNotCalledAdded) {
    writeFile(fresh + "/bare.asc", bareSecret);
    Outcome added = runPgp(fresh, {"-ka", "bare.asc", "secring.pgp"});
    EXPECT_NE(added.exitCode, 0) << added.output;
    EXPECT_FALSE(has(added.output, ": added.")) << added.output;
    EXPECT_FALSE(exists(fresh + "/secring.pgp"));
}

}  // namespace
}  // namespace pgptest
