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

constexpr const char* Owner = "Round Trip <trip@example.org>";
constexpr const char* OwnerPass = "round trip pass";

// Every byte value, then bytes from a seeded generator.
std::string ArbitraryBytes() {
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
    void Action(std::string_view name, char action, std::string_view title) {
        term_->alt('s');
        Open("File Selection");
        term_->press(Key::End);
        for (int i = 0; i < 3; ++i) {
            term_->press(Key::Backspace);
        }
        term_->type(name);
        ASSERT_TRUE(term_->waitForText(name));
        term_->alt(action);
        Open(title);
    }
    void LeaveFileDialog() {
        term_->press(Key::Esc);
        Close("File Selection");
    }
};

TEST_F(PgpShellRoundTrip, KeyMadeThenFileEncryptedToItAndDecryptedBack) {
    const std::string bytes = ArbitraryBytes();
    dir_.write("work/data.bin", bytes);
    StartWithoutKeys();
    GenerateKey(Owner, OwnerPass);

    Action("data.bin", 'e', "Encryption options for");
    term_->type("trip@example.org");
    term_->alt('o');
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(dir_.exists("work/data.pgp")) << term_->dump();
    EXPECT_EQ(dir_.read("work/data.pgp").find(bytes.substr(256, 64)), std::string::npos);

    Action("data.pgp", 'd', "Decryption options for");
    term_->press(Key::Tab);
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText("pass phrase", 20000)) << term_->dump();
    term_->type(std::string(OwnerPass) + "\r");
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(dir_.exists("work/data")) << term_->dump();
    EXPECT_EQ(dir_.read("work/data"), bytes);

    // gpg, given the key directory's secret keyring, reads the message too.
    ImportSecretKeys(OwnerPass);
    int status = -1;
    EXPECT_EQ(Decrypt(WorkDir() + "/data.pgp", OwnerPass, &status), bytes);
    EXPECT_EQ(status, 0);
    Quit();
}

}  // namespace
