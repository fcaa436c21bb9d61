// The key commands on one's own key and on others' keys, against the real
// gpg: revocation, new user ids, pass-phrase change, owner trust, removal of
// one user id, extraction of a secret key, and config.txt's MyName and
// ClearSig.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

using OwnKey = KeyDirTest;

// The user ids of the one key gpg lists, in its order (primary first).
std::vector<std::string> userIds(const std::string& listing) {
    std::vector<std::string> uids;
    size_t at = 0;
    while ((at = listing.find("\nuid:", at)) != std::string::npos) {
        size_t end = listing.find('\n', at + 1);
        std::string line = listing.substr(at + 1, end - at - 1);
        size_t field = 0, pos = 0;
        while (field < 9 && pos != std::string::npos) {
            pos = line.find(':', pos + 1);
            ++field;
        }
        uids.push_back(line.substr(pos + 1, line.find(':', pos + 1) - pos - 1));
        at = end;
    }
    return uids;
}

TEST_F(OwnKey, RevokedAfterAYesInPubringOnly) {
    std::string secret = readFile(path("secring.pgp"));
    Outcome no = runPgp(dir, {"-kd", "alice"}, "n\nn\n", {kAlicePass});
    EXPECT_NE(no.exitCode, 0);
    EXPECT_TRUE(has(gpg({"--list-keys", "alice@example.org"}).output, "pub:u:")) << "not revoked";

    Outcome yes = runPgp(dir, {"-kd", "alice"}, "y\n", {kAlicePass});
    ASSERT_EQ(yes.exitCode, 0) << yes.output;
    EXPECT_TRUE(has(yes.output, "revoke")) << yes.output;
    EXPECT_TRUE(has(gpg({"--list-keys", "alice@example.org"}).output, "pub:r:"));
    EXPECT_EQ(readFile(path("secring.pgp")), secret);
    writeFile(path("m.txt"), "to a revoked key\n");
    Outcome refused = runPgp(dir, {"-e", "m.txt", "alice"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(has(refused.output, "revoked")) << refused.output;
    EXPECT_FALSE(exists(path("m.pgp")));
}

TEST_F(OwnKey, NewUserIdStaysSecondaryAfterANo) {
    Outcome edit =
        runPgp(dir, {"-ke", "alice"}, "y\nAlice Second <second@example.org>\nn\nn\n", {kAlicePass});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    auto uids = userIds(gpg({"--list-keys", "alice@example.org"}).output);
    ASSERT_EQ(uids.size(), 2u);
    EXPECT_EQ(uids[0], "Alice Smith <alice@example.org>");
}

TEST_F(OwnKey, NewUserIdMadePrimaryInBothKeyrings) {
    Outcome edit =
        runPgp(dir, {"-ke", "alice"}, "y\nAlice Second <second@example.org>\ny\nn\n", {kAlicePass});
    ASSERT_EQ(edit.exitCode, 0) << edit.output;
    auto uids = userIds(gpg({"--list-keys", "alice@example.org"}).output);
    ASSERT_EQ(uids.size(), 2u);
    EXPECT_EQ(uids[0], "Alice Second <second@example.org>");
    EXPECT_EQ(uids[1], "Alice Smith <alice@example.org>");
    importSecretIntoGpg();
    Outcome secret = runGpg(gpgHome, {"--with-colons", "--list-secret-keys"});
    EXPECT_TRUE(has(secret.output, "Alice Second")) << secret.output;
}

TEST_F(OwnKey, PassPhraseChangedAfterTheOldOne) {
    Outcome wrongOld = runPgp(dir, {"-ke", "alice"}, "n\ny\n", {"not it", "new pass"});
    EXPECT_NE(wrongOld.exitCode, 0) << wrongOld.output;
    Outcome changed = runPgp(dir, {"-ke", "alice"}, "n\ny\n", {kAlicePass, "new pass"});
    ASSERT_EQ(changed.exitCode, 0) << changed.output;
    writeFile(path("s.txt"), "signed\n");
    Outcome old = runPgp(dir, {"-s", "s.txt"}, "", {kAlicePass});
    EXPECT_NE(old.exitCode, 0) << old.output;
    EXPECT_FALSE(exists(path("s.pgp")));
    Outcome fresh = runPgp(dir, {"-s", "s.txt"}, "", {"new pass"});
    EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
    // Another program taking secring.pgp needs the new pass phrase too.
    importSecretIntoGpg();
    Outcome gpgSign = runGpg(gpgHome, {"-s", "-o", path("g.pgp"), path("s.txt")}, "", "new pass");
    EXPECT_EQ(gpgSign.exitCode, 0) << gpgSign.output;
}

TEST_F(OwnKey, OwnerTrustOfAnotherKeyHasPgp2sFourLevels) {
    const std::pair<std::string, std::string> levels[] = {
        {"1", ":2:"}, {"2", ":3:"}, {"3", ":4:"}, {"4", ":5:"}};
    for (const auto& [answer, ownertrust] : levels) {
        Outcome set = runPgp(dir, {"-ke", "bob"}, answer + "\n");
        ASSERT_EQ(set.exitCode, 0) << set.output;
        Outcome trust =
            runGpg(gpgHome, {"--trustdb-name", path("trustdb.gpg"), "--export-ownertrust"});
        EXPECT_TRUE(has(trust.output, ownertrust)) << answer << trust.output;
    }
    std::string before = readFile(path("trustdb.gpg"));
    EXPECT_NE(runPgp(dir, {"-ke", "bob"}, "7\n").exitCode, 0);
    EXPECT_EQ(readFile(path("trustdb.gpg")), before);
}

// Taking secring.pgp's keys into GnuPG's working home is no import of new
// keys: the trust set for one's own key stays, and the commands after it
// find the trust database as it was.
TEST_F(OwnKey, OwnerTrustOfOwnKeyOutlastsTheWorkWithItsSecretKey) {
    std::string listing = gpg({"--list-keys", "alice"}).output;
    size_t at = listing.find("\nfpr:::::::::");
    ASSERT_NE(at, std::string::npos) << listing;
    std::string fingerprint = listing.substr(at + 13, 40);
    std::string trust = fingerprint + ":6:\n";
    auto ownerTrust = [&] {
        return runGpg(gpgHome, {"--trustdb-name", path("trustdb.gpg"), "--export-ownertrust"})
            .output;
    };
    ASSERT_EQ(runGpg(gpgHome, {"--trustdb-name", path("trustdb.gpg"), "--import-ownertrust"}, trust)
                  .exitCode,
              0);
    ASSERT_TRUE(has(ownerTrust(), trust)) << ownerTrust();
    writeFile(path("m.txt"), "for alice\n");
    ASSERT_EQ(runPgp(dir, {"-e", "m.txt", "alice"}).exitCode, 0);
    Outcome opened = runPgp(dir, {"m.pgp", "-o", "back.txt"}, "", {kAlicePass});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_TRUE(has(ownerTrust(), trust)) << ownerTrust();
    std::string settled = readFile(path("trustdb.gpg"));
    Outcome again = runPgp(dir, {"+force", "m.pgp", "-o", "back.txt"}, "", {kAlicePass});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(readFile(path("trustdb.gpg")) == settled) << "the trust database changed again";
}

TEST_F(OwnKey, OneUserIdOfSeveralIsRemoved) {
    ASSERT_EQ(runGpg(gpgHome, {"--passphrase", "", "--quick-gen-key", "Carol One <one@example.org>",
                               "ed25519", "default", "0"})
                  .exitCode,
              0);
    ASSERT_EQ(runGpg(gpgHome, {"--quick-add-uid", "one@example.org", "Carol Two <two@example.org>"})
                  .exitCode,
              0);
    ASSERT_EQ(runGpg(gpgHome, {"--export", "-o", path("carol.pgp"), "one@example.org"}).exitCode,
              0);
    ASSERT_EQ(runPgp(dir, {"-ka", "carol.pgp"}).exitCode, 0);
    Outcome removed = runPgp(dir, {"-kr", "Carol", "Two"}, "y\n");
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    auto uids = userIds(gpg({"--list-keys", "one@example.org"}).output);
    EXPECT_EQ(uids, std::vector<std::string>{"Carol One <one@example.org>"});
    EXPECT_TRUE(has(gpg({"--list-keys"}).output, "Bob Jones"));
}

TEST_F(OwnKey, SecretKeyIsExtractedWithoutItsPassPhrase) {
    Outcome binary = runPgp(dir, {"-kx", "alice", "alicesec", "secring.pgp"});
    ASSERT_EQ(binary.exitCode, 0) << binary.output;
    EXPECT_FALSE(has(binary.output, "pass phrase")) << binary.output;
    EXPECT_EQ(readFile(path("alicesec.pgp")), readFile(path("secring.pgp")));
    struct stat st {};
    ASSERT_EQ(::stat(path("alicesec.pgp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Outcome armoured = runPgp(dir, {"-kxa", "alice", "alicesec", path("secring.pgp")});
    ASSERT_EQ(armoured.exitCode, 0) << armoured.output;
    EXPECT_TRUE(has(readFile(path("alicesec.asc")), "-----BEGIN PGP PRIVATE KEY BLOCK-----"));
    ASSERT_EQ(runGpg(gpgHome, {"--import", path("alicesec.asc")}).exitCode, 0);
    EXPECT_TRUE(has(runGpg(gpgHome, {"--list-secret-keys"}).output, "Alice Smith"));
}

struct SignerCase {
    std::string config;
    std::string pass;
    std::string signer;
};

TEST_F(OwnKey, MyNameChoosesTheSigningKey) {
    Outcome add = runPgp(dir, {"-ka", root("bob/secring.pgp"), "secring.pgp"});
    ASSERT_EQ(add.exitCode, 0) << add.output;
    writeFile(path("letter.txt"), "who signs?\n");
    const SignerCase cases[] = {
        {"", kAlicePass, "Alice Smith"},
        {"# keys\nMyName = \"Bob Jones\"\n", kBobPass, "Bob Jones"},
        {"myname=alice@example.org\n", kAlicePass, "Alice Smith"},
    };
    for (const auto& c : cases) {
        writeFile(path("config.txt"), c.config);
        ::unlink(path("letter.pgp").c_str());
        Outcome signedOut = runPgp(dir, {"-s", "letter.txt"}, "", {c.pass});
        ASSERT_EQ(signedOut.exitCode, 0) << c.config << signedOut.output;
        Outcome check = gpgStatus({"--decrypt", path("letter.pgp")});
        EXPECT_TRUE(has(check.output, "GOODSIG")) << check.output;
        EXPECT_TRUE(has(check.output, c.signer)) << c.config << check.output;
    }
}

struct ClearSigCase {
    std::string config;
    std::vector<std::string> args;
    std::string start;
};

TEST_F(OwnKey, ClearSigDecidesHowSignedTextIsArmoured) {
    writeFile(path("note.txt"), "clear or not\n");
    const ClearSigCase cases[] = {
        {"", {"-sta", "note.txt"}, "-----BEGIN PGP SIGNED MESSAGE-----"},
        {"ClearSig = on\n", {"-sta", "note.txt"}, "-----BEGIN PGP SIGNED MESSAGE-----"},
        {"ClearSig = off\n", {"-sta", "note.txt"}, "-----BEGIN PGP MESSAGE-----"},
        {"ClearSig = off\n",
         {"+clearsig=on", "-sta", "note.txt"},
         "-----BEGIN PGP SIGNED MESSAGE-----"},
        {"", {"-sa", "note.txt"}, "-----BEGIN PGP MESSAGE-----"},
    };
    for (const auto& c : cases) {
        writeFile(path("config.txt"), c.config);
        ::unlink(path("note.asc").c_str());
        Outcome made = runPgp(dir, c.args, "", {kAlicePass});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        EXPECT_EQ(readFile(path("note.asc")).rfind(c.start, 0), 0u) << c.config << c.args[0];
        EXPECT_EQ(gpgStatus({"--verify", path("note.asc")}).exitCode, 0);
    }
}

}  // namespace
}  // namespace pgptest
