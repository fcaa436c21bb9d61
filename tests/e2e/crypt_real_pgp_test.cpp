#include <gtest/gtest.h>

#include <string>

#include "keys_real_session.h"

// Encryption and decryption done for real by the project's pgp, checked
// with gpg.
namespace {

using harness::Key;

constexpr const char* Alice = "Alice <alice@example.org>";
constexpr const char* AlicePass = "alice pass";
const std::string Text = "Dear Bob,\nthe keys are under the mat.\n";

class CryptRealPgp : public e2e::KeysRealSession {
  protected:
    void SetUp() override {
        KeysRealSession::SetUp();
        if (IsSkipped()) {
            return;
        }
        dir_.write("work/letter.txt", Text);
        StartWithoutKeys();
        GenerateKey(Alice, AlicePass);
    }
    std::string Work(std::string_view name) const { return WorkDir() + "/" + std::string(name); }
};

TEST_F(CryptRealPgp, EncryptRadix64ToAliceThenGpgDecrypts) {
    Action("letter.txt", 'e', "Encryption options for");
    term_->type("alice");
    term_->alt('r');
    term_->alt('o');
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(dir_.exists("work/letter.asc")) << term_->dump();
    EXPECT_EQ(dir_.read("work/letter.asc").rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
    ImportSecretKeys(AlicePass);
    int status = -1;
    EXPECT_EQ(Decrypt(Work("letter.asc"), AlicePass, &status), Text);
    EXPECT_EQ(status, 0);
    Quit();
}

TEST_F(CryptRealPgp, WipeLeavesOnlyTheWholeMessage) {
    Action("letter.txt", 'e', "Encryption options for");
    term_->type("alice");
    term_->alt('r');
    term_->alt('w');
    term_->alt('o');
    FinishRun();
    LeaveFileDialog();
    EXPECT_FALSE(dir_.exists("work/letter.txt"));
    ASSERT_TRUE(dir_.exists("work/letter.asc")) << term_->dump();
    ImportSecretKeys(AlicePass);
    EXPECT_EQ(Decrypt(Work("letter.asc"), AlicePass), Text);
    Quit();
}

TEST_F(CryptRealPgp, DecryptToDiskAndToTheScreen) {
    Action("letter.txt", 'e', "Encryption options for");
    term_->type("alice");
    term_->alt('o');
    FinishRun();
    ASSERT_TRUE(dir_.exists("work/letter.pgp")) << term_->dump();
    std::filesystem::remove(dir_.file("work/letter.txt"));

    // To the screen: the text is shown, no file is written.
    LeaveFileDialog();
    Action("letter.pgp", 'd', "Decryption options for");
    term_->alt('s');
    term_->press(Key::Tab);
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText("pass phrase", 20000));
    term_->type(std::string(AlicePass) + "\r");
    ASSERT_TRUE(term_->waitForText("the keys are under the mat.", 20000));
    ASSERT_TRUE(term_->waitForText("Save this text to a file (y/N)?"));
    term_->type("n\r");
    FinishRun();
    EXPECT_FALSE(dir_.exists("work/letter.txt"));
    EXPECT_FALSE(dir_.exists("work/letter"));

    // To disk: the original bytes beside the message.
    term_->alt('d');
    Open("Decryption options for");
    term_->press(Key::Tab);
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText("pass phrase", 20000));
    term_->type(std::string(AlicePass) + "\r");
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(dir_.exists("work/letter")) << term_->dump();  // the name less its extension
    EXPECT_EQ(dir_.read("work/letter"), Text);
    Quit();
}

TEST_F(CryptRealPgp, ConventionalWithAPassPhraseThenDecrypt) {
    Action("letter.txt", 'e', "Encryption options for");
    term_->alt('e');
    term_->alt('o');
    ASSERT_TRUE(term_->waitForText("pass phrase", 20000));
    term_->type("shared secret\r");
    ASSERT_TRUE(term_->waitForText("again", 20000));
    term_->type("shared secret\r");
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(dir_.exists("work/letter.pgp")) << term_->dump();
    int status = -1;
    EXPECT_EQ(Decrypt(Work("letter.pgp"), "shared secret", &status), Text);
    EXPECT_EQ(status, 0);
    Quit();
}

TEST_F(CryptRealPgp, SignOnlyRadix64ThenGpgVerifies) {
    Action("letter.txt", 'e', "Encryption options for");
    term_->alt('s');
    term_->alt('r');
    term_->alt('o');
    ASSERT_TRUE(term_->waitForText("pass phrase", 20000));
    term_->type(std::string(AlicePass) + "\r");
    FinishRun();
    LeaveFileDialog();
    ASSERT_TRUE(dir_.exists("work/letter.asc")) << term_->dump();
    int status = -1;
    Gpg("--import " + KeyDir() + "/pubring.pgp");
    EXPECT_EQ(Gpg("--decrypt " + Work("letter.asc"), &status), Text);
    EXPECT_EQ(status, 0);
    Quit();
}

}  // namespace
