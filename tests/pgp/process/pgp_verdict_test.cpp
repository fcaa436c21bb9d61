// Messages as GnuPG reads them, judged as gpg judges them, against the real
// gpg: several signatures, a signer whose key expired since, an insecure
// hash, PGP 2's packet order, a marker packet, a detached signature with its
// file named, and a revocation certificate added.

#include <gtest/gtest.h>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

class Verdict : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        importSecretIntoGpg();  // gpg signs as Alice too
        writeFile(path("m.txt"), "signed text\n");
    }
    // A key of gpg's own home, without a pass phrase.
    void makeKey(const std::string& uid, const std::vector<std::string>& extra = {},
                 const std::string& expiry = "0") {
        std::vector<std::string> args = extra;
        args.insert(args.end(),
                    {"--passphrase", "", "--quick-gen-key", uid, "ed25519", "sign", expiry});
        ASSERT_EQ(runGpg(gpgHome, args).exitCode, 0);
    }
    // gpg of the test's own home, Alice's pass phrase at hand.
    Outcome sign(std::vector<std::string> args) { return runGpg(gpgHome, args, "", kAlicePass); }
    void addPublicKey(const std::string& who) {
        writeFile(path("k.asc"), runGpg(gpgHome, {"--armor", "--export", who}).output);
        ASSERT_EQ(runPgp(dir, {"-ka", "k.asc"}).exitCode, 0);
    }
};

// A binary literal data packet (old format) holding `text`.
std::string literalPacket(const std::string& text) {
    std::string body = std::string("b\x05m.txt", 7) + std::string(4, '\0') + text;
    return std::string("\xac", 1) + static_cast<char>(body.size()) + body;
}

TEST_F(Verdict, EachSignatureIsJudgedAndTheExitCodeFollowsGpg) {
    makeKey("Carol <carol@example.org>");
    makeKey("Erin <erin@example.org>", {"--faked-system-time", "20200101T000000"}, "1d");
    ASSERT_EQ(sign({"-u", "alice@example.org", "-u", "carol@example.org", "-s", "-o",
                    path("two.pgp"), path("m.txt")})
                  .exitCode,
              0);
    ASSERT_EQ(sign({"--faked-system-time", "20200101T010000", "-u", "erin@example.org", "-s", "-o",
                    path("expired.pgp"), path("m.txt")})
                  .exitCode,
              0);
    ASSERT_EQ(sign({"--allow-weak-digest-algos", "--digest-algo", "MD5", "-u", "alice@example.org",
                    "-s", "-o", path("md5.pgp"), path("m.txt")})
                  .exitCode,
              0);
    addPublicKey("erin@example.org");
    struct Case {
        std::string file;
        std::vector<std::string> said;
        int exitCode;
    };
    const Case cases[] = {
        {"two.pgp",
         {"Good signature from user \"Alice Smith", "was not checked: no public key for key ID"},
         1},
        {"expired.pgp", {"Good signature from user \"Erin", "the key has expired since"}, 0},
        {"md5.pgp", {"uses MD5, which is refused as insecure"}, 1},
    };
    for (const auto& c : cases) {
        Outcome read = runPgp(dir, {c.file, "-o", c.file + ".txt"});
        EXPECT_EQ(read.exitCode, c.exitCode) << c.file << read.output;
        for (const auto& s : c.said) {
            EXPECT_TRUE(has(read.output, s)) << c.file << ": " << s << "\n" << read.output;
        }
        EXPECT_FALSE(has(read.output, "cannot be trusted")) << c.file << read.output;
        EXPECT_EQ(readFile(path(c.file + ".txt")), "signed text\n") << c.file;
    }
}

TEST_F(Verdict, PgpTwoOrderAndMarkerPacketsAreReadAsMessages) {
    ASSERT_EQ(sign({"-u", "alice@example.org", "--detach-sign", "-o", path("m.sig"), path("m.txt")})
                  .exitCode,
              0);
    ASSERT_EQ(
        sign({"-u", "alice@example.org", "-s", "-o", path("plain.pgp"), path("m.txt")}).exitCode,
        0);
    const std::string marker("\xa8\x03PGP", 5);
    writeFile(path("old.pgp"), readFile(path("m.sig")) + literalPacket("signed text\n"));
    writeFile(path("marked.pgp"), marker + readFile(path("plain.pgp")));
    for (const char* file : {"old.pgp", "marked.pgp"}) {
        Outcome read = runPgp(dir, {file, "-o", "out.txt"});
        EXPECT_EQ(read.exitCode, 0) << file << read.output;
        EXPECT_TRUE(has(read.output, "Good signature from user \"Alice Smith")) << read.output;
        EXPECT_EQ(readFile(path("out.txt")), "signed text\n") << file;
        ::unlink(path("out.txt").c_str());
    }
}

// PGP 2's message signed by a version-3 key: named as such, not checked.
TEST_F(Verdict, SignatureByAVersionThreeKeyIsNamed) {
    writeFile(path("pubring.pgp"), readFile(path("pubring.pgp")) + version3Key());
    std::string body("\x03\x05\x00\x2b\x00\x00\x00", 7);
    body += std::string(8, '\x5a');                      // the key id
    body += std::string("\x01\x02\x12\x34\x02\x00", 6);  // RSA, SHA-1, 512-bit value
    body += '\xc1' + std::string(63, '\x11');
    std::string signature = std::string("\x88", 1) + static_cast<char>(body.size()) + body;
    writeFile(path("v3.pgp"), signature + literalPacket("signed text\n"));
    Outcome read = runPgp(dir, {"v3.pgp", "-o", "v3.txt"});
    EXPECT_NE(read.exitCode, 0) << read.output;
    EXPECT_TRUE(has(read.output, "version-3 (PGP 2) key 5A5A5A5A5A5A5A5A")) << read.output;
    EXPECT_FALSE(has(read.output, "no public key")) << read.output;
}

// A BAD signature leaves no output on any path: decryption, and -d keeping
// the signed message.
TEST_F(Verdict, BadSignatureWritesNothing) {
    ASSERT_EQ(sign({"-u", "alice@example.org", "--compress-algo", "none", "-s", "-o",
                    path("signed.pgp"), path("m.txt")})
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(writeWithSignedTextChanged("signed.pgp", "bad.pgp"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"bad.pgp", "-o", "out.txt"},
          std::vector<std::string>{"-d", "bad.pgp", "-o", "out.txt"}}) {
        std::string before = snapshot(dir);
        Outcome read = runPgp(dir, args);
        EXPECT_NE(read.exitCode, 0) << args[0] << read.output;
        EXPECT_TRUE(has(read.output, "BAD signature")) << args[0] << read.output;
        EXPECT_EQ(snapshot(dir), before) << args[0];
    }
}

TEST_F(Verdict, DetachedSignatureIsCheckedAgainstTheFileNamed) {
    writeFile(path("data.bin"), "the signed data\n");
    ASSERT_EQ(
        sign({"-u", "alice@example.org", "--detach-sign", "-o", path("sig.pgp"), path("data.bin")})
            .exitCode,
        0);
    Outcome good = runPgp(dir, {"sig.pgp", "data.bin"});
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_TRUE(has(good.output, "Good signature")) << good.output;

    writeFile(path("other.bin"), "other data\n");
    Outcome bad = runPgp(dir, {"sig.pgp", "other.bin"});
    EXPECT_NE(bad.exitCode, 0) << bad.output;
    EXPECT_TRUE(has(bad.output, "BAD signature")) << bad.output;

    // An inline-signed file with a data file: refused, the data file untouched.
    ASSERT_EQ(
        sign({"-u", "alice@example.org", "-s", "-o", path("inline.pgp"), path("m.txt")}).exitCode,
        0);
    std::string before = snapshot(dir);
    Outcome inlined = runPgp(dir, {"inline.pgp", "data.bin"});
    EXPECT_NE(inlined.exitCode, 0);
    EXPECT_TRUE(has(inlined.output, "not detached")) << inlined.output;
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Verdict, RevocationCertificateIsApplied) {
    makeKey("Carol <carol@example.org>");
    addPublicKey("carol@example.org");
    // gpg keeps a revocation certificate of each key it makes, its armour
    // line guarded by a leading colon.
    std::string listing = runGpg(gpgHome, {"--with-colons", "-k", "carol@example.org"}).output;
    size_t fpr = listing.find("\nfpr:::::::::") + 13;
    std::string stored =
        readFile(gpgHome + "/openpgp-revocs.d/" + listing.substr(fpr, 40) + ".rev");
    ASSERT_TRUE(has(stored, ":-----BEGIN PGP PUBLIC KEY BLOCK")) << listing;
    std::string cert = stored.substr(stored.find(":-----BEGIN") + 1);
    writeFile(path("carol.rev"), cert);
    Outcome added = runPgp(dir, {"-ka", "carol.rev"});
    EXPECT_EQ(added.exitCode, 0) << added.output;
    EXPECT_TRUE(has(added.output, "revocation certificate")) << added.output;
    EXPECT_TRUE(has(runPgp(dir, {"-kv", "carol"}).output, "REVOKED"));
    EXPECT_TRUE(has(gpg({"--list-keys", "carol@example.org"}).output, "pub:r:"));

    // Again: it adds nothing, and says why.
    Outcome again = runPgp(dir, {"-ka", "carol.rev"});
    EXPECT_TRUE(has(again.output, "nothing was added")) << again.output;
}

}  // namespace
}  // namespace pgptest
