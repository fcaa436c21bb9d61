#include <gtest/gtest.h>

#include <string>

#include "keys_real_session.h"

// The key commands done for real by the project's pgp, each checked with
// gpg on the keyring files and the key directory's trust database.
namespace {

using harness::Key;

constexpr const char* Alice = "Alice <alice@example.org>";
constexpr const char* AlicePass = "alice pass";

class KeysRealPgp : public e2e::KeysRealSession {
  protected:
    // Bob's key made by gpg in the checking home, exported to work/bob.asc.
    void MakeBobsKeyFile() {
        int status = -1;
        Gpg("--passphrase '' --quick-gen-key 'Bob <bob@example.org>' ed25519 default never",
            &status);
        ASSERT_EQ(status, 0);
        dir_.write("work/bob.asc", Gpg("--armor --export bob@example.org"));
        ASSERT_NE(dir_.read("work/bob.asc").find("BEGIN PGP PUBLIC KEY BLOCK"), std::string::npos);
        bobFingerprint_ = Field(Gpg("--with-colons --list-keys bob@example.org"), "fpr", 9);
        ASSERT_EQ(bobFingerprint_.size(), 40u);
    }
    // Field `n` (0-based) of the first record of `kind` in gpg's colon listing.
    static std::string Field(const std::string& listing, std::string_view kind, int n) {
        for (std::size_t at = 0; at < listing.size();) {
            std::size_t end = listing.find('\n', at);
            end = end == std::string::npos ? listing.size() : end;
            const std::string line = listing.substr(at, end - at);
            at = end + 1;
            if (line.rfind(std::string(kind) + ":", 0) != 0) {
                continue;
            }
            std::size_t from = 0;
            for (int i = 0; i < n && from != std::string::npos; ++i) {
                from = line.find(':', from);
                from = from == std::string::npos ? from : from + 1;
            }
            return from == std::string::npos ? "" : line.substr(from, line.find(':', from) - from);
        }
        return "";
    }
    // Opens a key dialog with `open`, types `userId` and confirms.
    void KeyCommand(const std::function<void()>& open, std::string_view title,
                    std::string_view userId) {
        open();
        Open(title);
        term_->type(userId);
        term_->alt('o');
    }
    void Answer(std::string_view prompt, std::string_view reply) {
        ASSERT_TRUE(term_->waitForText(prompt, 20000));
        term_->type(std::string(reply) + "\r");
    }
    // The public keyring as gpg lists it.
    std::string PublicListing() const { return ListKeys("pubring.pgp"); }
    // The capabilities field of Bob's key holds D for a disabled key.
    bool BobIsSwitchedOff() const {
        const std::string listing = QueryKeyring("pubring.pgp", "--list-keys bob@example.org");
        return Field(listing, "pub", 11).find('D') != std::string::npos;
    }

    std::string bobFingerprint_;
};

TEST_F(KeysRealPgp, GenerateAddViewCertifySwitchExtractDelete) {
    StartWithoutKeys();
    GenerateKey(Alice, AlicePass);
    EXPECT_NE(PublicListing().find("Alice <alice@example.org>"), std::string::npos);
    EXPECT_NE(Gpg("--with-colons --show-keys " + KeyDir() + "/secring.pgp").find("sec:"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(MakeBobsKeyFile());

    // Add: Ins, the key file, Add key, public keyring.
    ChooseFile([&] { term_->press(Key::Ins); }, "bob.asc");
    term_->alt('a');
    Open("Add keys in bob.asc to your keyring");
    term_->alt('o');
    FinishRun();
    term_->press(Key::Esc);
    Close("File Selection");
    EXPECT_NE(PublicListing().find(bobFingerprint_), std::string::npos) << PublicListing();

    // View the keyring and the fingerprint.
    KeyCommand([&] { term_->alt('v'); }, "View keyring/userId (wildcards", "");
    ASSERT_TRUE(term_->waitForText("bob@example.org"));
    FinishRun();
    KeyCommand([&] { term_->alt('p'); }, "View the fingerprint of a key", "bob");
    ASSERT_TRUE(term_->waitForText("Key fingerprint ="));
    FinishRun();

    // Certify Bob's key with Alice's.
    CertifyFromMenu("bob", "alice");
    Answer("Are you sure you want to certify this key", "y");
    Answer("pass phrase", AlicePass);
    ASSERT_TRUE(term_->waitForText("Key certified."));
    FinishRun();
    const std::string alicesKeyId = Field(PublicListing(), "pub", 4);
    ASSERT_EQ(alicesKeyId.size(), 16u);
    const std::string sigs = QueryKeyring("pubring.pgp", "--list-sigs bob@example.org");
    EXPECT_NE(sigs.find(":" + alicesKeyId + ":"), std::string::npos) << sigs;

    // Switch it off and on again.
    KeyCommand([&] { term_->press(Key::Tab); }, "Switch a public key on or off", "bob");
    Answer("Switch this key off", "y");
    FinishRun();
    EXPECT_TRUE(BobIsSwitchedOff());
    KeyCommand([&] { term_->press(Key::Tab); }, "Switch a public key on or off", "bob");
    Answer("Switch it on again", "y");
    FinishRun();
    EXPECT_FALSE(BobIsSwitchedOff());

    // Extract it into a key file named by the user id, in the key directory.
    KeyCommand([&] { term_->press(Key::F2); }, "Key eXtraction options", "bob");
    ASSERT_TRUE(term_->waitForText("written to"));
    FinishRun();
    const std::string extracted = "keys/bob.asc";  // armoured: PGP adds the extension
    ASSERT_TRUE(dir_.exists(extracted));
    EXPECT_NE(Gpg("--with-colons --show-keys " + Path(extracted)).find(bobFingerprint_),
              std::string::npos);

    // Delete it.
    KeyCommand([&] { term_->press(Key::Del); }, "Delete a key", "bob");
    Answer("Are you sure you want to remove this key", "y");
    FinishRun();
    EXPECT_EQ(PublicListing().find(bobFingerprint_), std::string::npos);
    EXPECT_NE(PublicListing().find("Alice"), std::string::npos);
    Quit();
}

}  // namespace
