#include <gtest/gtest.h>

#include <random>
#include <string>

#include "keys_real_session.h"

// The whole way through the shell's own dialogs with the project's pgp: a key
// made with Alt-G (pgp's questions answered and the pass phrase typed at its
// prompt on the terminal), a file of arbitrary bytes encrypted to that key's
// user id from File Selection, then decrypted to disk: the same bytes come back.
namespace {

using harness::Key;

constexpr const char* kOwner = "Round Trip <trip@example.org>";
constexpr const char* kOwnerPass = "round trip pass";

// Every byte value, then bytes from a seeded generator.
std::string arbitraryBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    std::mt19937 random(1994);
    while (bytes.size() < 20000) {
        bytes += static_cast<char>(random() & 0xff);
    }
    return bytes;
}

class PgpShellRoundTrip : public e2e::KeysRealSession {
  protected:
    // File/Select, `name` typed over the name line's pattern, then the
    // action's hot letter, and the dialog it opens.
    void actOnTypedName(std::string_view name, char action, std::string_view title) {
        term->alt('s');
        waitForDialog("File Selection");
        term->press(Key::End);
        for (int i = 0; i < 3; ++i) {
            term->press(Key::Backspace);
        }
        term->type(name);
        ASSERT_TRUE(term->waitForText(name));
        term->alt(action);
        waitForDialog(title);
    }
};

TEST_F(PgpShellRoundTrip, KeyMadeThenFileEncryptedToItAndDecryptedBack) {
    const std::string bytes = arbitraryBytes();
    dir.write("work/data.bin", bytes);
    startWithoutKeys();
    generateKey(kOwner, kOwnerPass);

    actOnTypedName("data.bin", 'e', "Encryption options for");
    term->type("trip@example.org");
    term->alt('o');
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/data.pgp")) << term->dump();
    EXPECT_EQ(dir.read("work/data.pgp").find(bytes.substr(256, 64)), std::string::npos);

    actOnTypedName("data.pgp", 'd', "Decryption options for");
    term->press(Key::Tab);
    term->press(Key::Tab);
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("pass phrase", 20000)) << term->dump();
    term->type(std::string(kOwnerPass) + "\r");
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/data")) << term->dump();
    EXPECT_EQ(dir.read("work/data"), bytes);

    // gpg, given the key directory's secret keyring, reads the message too.
    importSecretKeys(kOwnerPass);
    int status = -1;
    EXPECT_EQ(decrypt(workPath() + "/data.pgp", kOwnerPass, &status), bytes);
    EXPECT_EQ(status, 0);
    quit();
}

}  // namespace
