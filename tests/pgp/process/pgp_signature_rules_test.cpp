// Signatures judged by every rule of the OpenPGP standard, against the real
// gpg: a BAD signature inside an encrypted message on every path that
// decrypts (filter mode and -d included), and signatures that verify yet are
// not good by their key's history: revoked hard, made after a soft
// revocation, or made by a subkey before it was bound. The dated keys,
// signatures and revocations are made by gpg with a faked system time.

#include <gtest/gtest.h>

#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

class SignatureRules : public KeyDirTest {
  protected:
    void SetUp() override {
        KeyDirTest::SetUp();
        writeFile(path("m.txt"), "signed text\n");
    }
    Outcome gpgAt(const std::string& when, std::vector<std::string> args,
                  const std::string& input = "") {
        args.insert(args.begin(), {"--faked-system-time", when});
        return runGpg(gpgHome, args, input);
    }
    // A key of the test's own gpg home without a pass phrase, made at `when`.
    void makeKey(const std::string& when, const std::string& uid, const std::string& usage) {
        ASSERT_EQ(gpgAt(when, {"--passphrase", "", "--quick-gen-key", uid, "ed25519", usage, "0"})
                      .exitCode,
                  0);
    }
    void signAt(const std::string& when, const std::string& who, const std::string& file) {
        ASSERT_EQ(gpgAt(when, {"-u", who, "-s", "-o", path(file), path("m.txt")}).exitCode, 0)
            << file;
    }
    // Revokes the key (or its first subkey) at `when` with a reason code as
    // gpg's menu numbers them: 0 none, 1 compromised, 2 superseded, 3 retired.
    void revokeAt(const std::string& when, const std::string& who, int menu, bool subKey = false) {
        std::string answers = std::string(subKey ? "key 1\n" : "") + "revkey\ny\n" +
                              std::to_string(menu) + "\n\ny\nsave\n";
        ASSERT_EQ(gpgAt(when, {"--command-fd", "0", "--edit-key", who}, answers).exitCode, 0);
    }
    std::string fingerprint(const std::string& who, int index = 0) {
        std::string listing = runGpg(gpgHome, {"--with-colons", "-k", who}).output;
        size_t at = 0;
        for (int i = 0; i <= index; ++i) {
            at = listing.find("\nfpr:::::::::", at) + 13;
        }
        return listing.substr(at, 40);
    }
    void addPublicKeys() {
        writeFile(path("k.asc"), runGpg(gpgHome, {"--armor", "--export"}).output);
        Outcome added = runPgp(dir, {"-ka", "k.asc"});
        ASSERT_EQ(added.exitCode, 0) << added.output;
    }
};

// A message signed by Alice whose text was changed, then encrypted to her:
// it decrypts, and its signature is BAD.
TEST_F(SignatureRules, BadSignatureInsideEncryptedMessageIsBadOnEveryPath) {
    importSecretIntoGpg();
    ASSERT_EQ(runGpg(gpgHome,
                     {"-u", "alice@example.org", "--compress-algo", "none", "-s", "-o",
                      path("signed.pgp"), path("m.txt")},
                     "", kAlicePass)
                  .exitCode,
              0);
    ASSERT_NO_FATAL_FAILURE(writeWithSignedTextChanged("signed.pgp", "changed.pgp"));
    // --no-literal: the packets themselves are encrypted, as a signing
    // program writes them.
    for (const auto& [from, to] :
         {std::pair{"signed.pgp", "good.pgp"}, std::pair{"changed.pgp", "bad.pgp"}}) {
        ASSERT_EQ(runGpg(gpgHome, {"--always-trust", "--no-literal", "-z", "0", "-r",
                                   "alice@example.org", "-e", "-o", path(to), path(from)})
                      .exitCode,
                  0);
    }
    ::unlink(path("signed.pgp").c_str());
    ::unlink(path("changed.pgp").c_str());
    std::string before = snapshot(dir);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"bad.pgp", "-o", "out.txt"},
          std::vector<std::string>{"-d", "bad.pgp", "-o", "out.pgp"}}) {
        Outcome read = runPgp(dir, args, "", {kAlicePass});
        EXPECT_EQ(read.exitCode, 1) << args[0] << read.output;
        EXPECT_TRUE(has(read.output, "BAD signature from user \"Alice Smith")) << read.output;
        EXPECT_FALSE(has(read.output, "Cannot decrypt")) << read.output;
        EXPECT_EQ(snapshot(dir), before) << args[0];
    }
    for (const char* mode : {"-f", "-fd"}) {
        FilterOutcome read = runPgpFilter(dir, {mode}, readFile(path("bad.pgp")), {kAlicePass});
        EXPECT_EQ(read.exitCode, 1) << mode << read.terminal;
        EXPECT_TRUE(has(read.terminal, "BAD signature from user \"Alice Smith")) << read.terminal;
        EXPECT_EQ(read.output, "") << mode;
    }
    // The sound message through -fd: the signed message comes out, and gpg
    // finds it good.
    FilterOutcome kept = runPgpFilter(dir, {"-fd"}, readFile(path("good.pgp")), {kAlicePass});
    EXPECT_EQ(kept.exitCode, 0) << kept.terminal;
    EXPECT_TRUE(has(kept.terminal, "Good signature from user \"Alice Smith")) << kept.terminal;
    writeFile(path("kept.pgp"), kept.output);
    EXPECT_TRUE(has(gpgStatus({"--verify", path("kept.pgp")}).output, "GOODSIG"));
}

struct HistoryCase {
    const char* file;
    int exitCode;
    std::string said;
};

TEST_F(SignatureRules, KeyHistoryDecidesWhetherAVerifiedSignatureIsGood) {
    const std::string kJan = "20200101T000000", kFeb = "20200201T000000", kMar = "20200301T000000",
                      kApr = "20200401T000000";
    // Revoked with no reason and as compromised: hard, whenever signed.
    makeKey(kJan, "Nora <nora@example.org>", "sign");
    signAt(kFeb, "nora@example.org", "none-before.pgp");
    revokeAt(kMar, "nora@example.org", 0);
    makeKey(kJan, "Hal <hal@example.org>", "sign");
    signAt(kFeb, "hal@example.org", "hard-before.pgp");
    ASSERT_EQ(gpgAt(kFeb, {"-u", "hal@example.org", "--detach-sign", "-o", path("m.txt.sig"),
                           path("m.txt")})
                  .exitCode,
              0);
    revokeAt(kMar, "hal@example.org", 1);
    // Superseded and retired: soft, from their date on.
    makeKey(kJan, "Sam <sam@example.org>", "sign");
    signAt(kFeb, "sam@example.org", "soft-before.pgp");
    signAt(kApr, "sam@example.org", "soft-after.pgp");
    revokeAt(kMar, "sam@example.org", 2);
    makeKey(kJan, "Rita <rita@example.org>", "sign");
    signAt(kApr, "rita@example.org", "retired-after.pgp");
    revokeAt(kMar, "rita@example.org", 3);
    // A signing subkey made in January whose only binding is from March
    // (setting its expiry again replaces the binding).
    makeKey(kJan, "Ursula <ursula@example.org>", "cert");
    std::string ursula = fingerprint("ursula@example.org");
    ASSERT_EQ(gpgAt(kJan, {"--passphrase", "", "--quick-add-key", ursula, "ed25519", "sign", "0"})
                  .exitCode,
              0);
    signAt(kFeb, "ursula@example.org", "unbound.pgp");
    ASSERT_EQ(gpgAt(kMar, {"--quick-set-expire", ursula, "0", fingerprint("ursula@example.org", 1)})
                  .exitCode,
              0);
    signAt(kApr, "ursula@example.org", "bound.pgp");
    // A subkey revoked as compromised.
    makeKey(kJan, "Vic <vic@example.org>", "cert");
    std::string vic = fingerprint("vic@example.org");
    ASSERT_EQ(
        gpgAt(kJan, {"--passphrase", "", "--quick-add-key", vic, "ed25519", "sign", "0"}).exitCode,
        0);
    signAt(kFeb, "vic@example.org", "subkey-hard.pgp");
    revokeAt(kMar, "vic@example.org", 1, true);
    addPublicKeys();

    const HistoryCase cases[] = {
        {"none-before.pgp", 1, "the key was revoked with no reason given on 2020/03/01, so no"},
        {"hard-before.pgp", 1, "the key was revoked as compromised on 2020/03/01, so no"},
        {"soft-before.pgp", 0, "the key has been revoked since"},
        {"soft-after.pgp", 1,
         "it was made on 2020/04/01, after the key was revoked as superseded on 2020/03/01"},
        {"retired-after.pgp", 1,
         "it was made on 2020/04/01, after the key was revoked as retired on 2020/03/01"},
        {"unbound.pgp", 1,
         "it was made on 2020/02/01, before the subkey that made it was bound to its key on"
         " 2020/03/01"},
        {"bound.pgp", 0, "Good signature from user \"Ursula"},
        {"subkey-hard.pgp", 1, "the subkey that made it was revoked as compromised on 2020/03/01"},
    };
    for (const auto& c : cases) {
        Outcome read = runPgp(dir, {c.file, "-o", "out.txt"});
        EXPECT_EQ(read.exitCode, c.exitCode) << c.file << read.output;
        EXPECT_TRUE(has(read.output, c.said)) << c.file << ": " << c.said << "\n" << read.output;
        EXPECT_EQ(has(read.output, "is not good:"), c.exitCode != 0) << c.file << read.output;
        ::unlink(path("out.txt").c_str());
    }
    // A detached signature is held to the same rules.
    Outcome detached = runPgp(dir, {"m.txt.sig", "m.txt"});
    EXPECT_EQ(detached.exitCode, 1) << detached.output;
    EXPECT_TRUE(has(detached.output, "revoked as compromised")) << detached.output;
}

}  // namespace
}  // namespace pgptest
