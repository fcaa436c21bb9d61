#include <gtest/gtest.h>

#include <string>

#include "keys_real_session.h"

// The key commands done for real by the project's pgp, each checked with
// gpg on the keyring files and the key directory's trust database.
namespace {

using harness::Key;

constexpr const char* kAlice = "Alice <alice@example.org>";
constexpr const char* kAlicePass = "alice pass";

class KeysRealPgp : public e2e::KeysRealSession {
  protected:
    // Bob's key made by gpg in the checking home, exported to work/bob.asc.
    void makeBobsKeyFile() {
        int status = -1;
        gpg("--passphrase '' --quick-gen-key 'Bob <bob@example.org>' ed25519 default never",
            &status);
        ASSERT_EQ(status, 0);
        dir.write("work/bob.asc", gpg("--armor --export bob@example.org"));
        ASSERT_NE(dir.read("work/bob.asc").find("BEGIN PGP PUBLIC KEY BLOCK"), std::string::npos);
        bobFingerprint = field(gpg("--with-colons --list-keys bob@example.org"), "fpr", 9);
        ASSERT_EQ(bobFingerprint.size(), 40u);
    }
    // Field `n` (0-based) of the first record of `kind` in gpg's colon listing.
    static std::string field(const std::string& listing, std::string_view kind, int n) {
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
    void keyCommand(const std::function<void()>& open, std::string_view title,
                    std::string_view userId) {
        open();
        waitForDialog(title);
        term->type(userId);
        term->alt('o');
    }
    void answer(std::string_view prompt, std::string_view reply) {
        ASSERT_TRUE(term->waitForText(prompt, 20000));
        term->type(std::string(reply) + "\r");
    }
    // The public keyring as gpg lists it.
    std::string publicListing() const { return listKeys("pubring.pgp"); }
    // The capabilities field of Bob's key holds D for a disabled key.
    bool bobIsSwitchedOff() const {
        const std::string listing = queryKeyring("pubring.pgp", "--list-keys bob@example.org");
        return field(listing, "pub", 11).find('D') != std::string::npos;
    }

    std::string bobFingerprint;
};

TEST_F(KeysRealPgp, GenerateAddViewCertifySwitchExtractDelete) {
    startWithoutKeys();
    generateKey(kAlice, kAlicePass);
    EXPECT_NE(publicListing().find("Alice <alice@example.org>"), std::string::npos);
    EXPECT_NE(gpg("--with-colons --show-keys " + keyDir() + "/secring.pgp").find("sec:"),
              std::string::npos);
    ASSERT_NO_FATAL_FAILURE(makeBobsKeyFile());

    // Add: Ins, the key file, Add key, public keyring.
    chooseFile([&] { term->press(Key::Ins); }, "bob.asc");
    term->alt('a');
    waitForDialog("Add keys in bob.asc to your keyring");
    term->alt('o');
    finishRun();
    term->press(Key::Esc);
    close("File Selection");
    EXPECT_NE(publicListing().find(bobFingerprint), std::string::npos) << publicListing();

    // View the keyring and the fingerprint.
    keyCommand([&] { term->alt('v'); }, "View keyring/userId (wildcards", "");
    ASSERT_TRUE(term->waitForText("bob@example.org"));
    finishRun();
    keyCommand([&] { term->alt('p'); }, "View the fingerprint of a key", "bob");
    ASSERT_TRUE(term->waitForText("Key fingerprint ="));
    finishRun();

    // Certify Bob's key with Alice's.
    certifyFromMenu("bob", "alice");
    answer("Are you sure you want to certify this key", "y");
    answer("pass phrase", kAlicePass);
    ASSERT_TRUE(term->waitForText("Key certified."));
    finishRun();
    const std::string alicesKeyId = field(publicListing(), "pub", 4);
    ASSERT_EQ(alicesKeyId.size(), 16u);
    const std::string sigs = queryKeyring("pubring.pgp", "--list-sigs bob@example.org");
    EXPECT_NE(sigs.find(":" + alicesKeyId + ":"), std::string::npos) << sigs;

    // Switch it off and on again.
    keyCommand([&] { term->press(Key::Tab); }, "Switch a public key on or off", "bob");
    answer("Switch this key off", "y");
    finishRun();
    EXPECT_TRUE(bobIsSwitchedOff());
    keyCommand([&] { term->press(Key::Tab); }, "Switch a public key on or off", "bob");
    answer("Switch it on again", "y");
    finishRun();
    EXPECT_FALSE(bobIsSwitchedOff());

    // Extract it into a key file named by the user id, in the key directory.
    keyCommand([&] { term->press(Key::F2); }, "Key eXtraction options", "bob");
    ASSERT_TRUE(term->waitForText("written to"));
    finishRun();
    const std::string extracted = "keys/bob.asc";  // armoured: PGP adds the extension
    ASSERT_TRUE(dir.exists(extracted));
    EXPECT_NE(gpg("--with-colons --show-keys " + path(extracted)).find(bobFingerprint),
              std::string::npos);

    // Delete it.
    keyCommand([&] { term->press(Key::Del); }, "Delete a key", "bob");
    answer("Are you sure you want to remove this key", "y");
    finishRun();
    EXPECT_EQ(publicListing().find(bobFingerprint), std::string::npos);
    EXPECT_NE(publicListing().find("Alice"), std::string::npos);
    quit();
}

}  // namespace
