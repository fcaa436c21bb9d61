/*
 * Runs the shell with a working pgp on a key pair made afresh for each test, and judges the
 * results by the files left in the work directory. Messages made by the shell are opened with gpg,
 * so an error shared by pgp's own encryption and decryption would not go unnoticed. Decryption by
 * the shell is checked against the original text. Public-key messages need Alice's secret key
 * imported into gpg first; conventional ones need just the pass phrase, signed ones the public
 * key.
 */
#include <gtest/gtest.h>

#include <string>

#include "keys_real_session.h"

// Encryption and decryption done for real by the project's pgp, checked
// with gpg.
namespace {

using harness::Key;

constexpr const char* kAlice = "Alice <alice@example.org>";
constexpr const char* kAlicePass = "alice pass";
const std::string kText = "Dear Bob,\nthe keys are under the mat.\n";

class CryptRealPgp : public e2e::KeysRealSession {
  protected:
    // A skip in the base class returns from that function alone, so it has to be asked for here
    // before a shell is started. The letter is written before the start, and the key is generated
    // in the running shell.
    void SetUp() override {
        KeysRealSession::SetUp();
        if (IsSkipped()) {
            return;
        }
        dir.write("work/letter.txt", kText);
        startWithoutKeys();
        generateKey(kAlice, kAlicePass);
    }
    std::string work(std::string_view name) const { return workPath() + "/" + std::string(name); }
};

TEST_F(CryptRealPgp, EncryptRadix64ToAliceThenGpgDecrypts) {
    action("letter.txt", 'e', "Encryption options for");
    term->type("alice");
    term->alt('r');
    term->alt('o');
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/letter.asc")) << term->dump();
    EXPECT_EQ(dir.read("work/letter.asc").rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
    importSecretKeys(kAlicePass);
    // Starts at -1 so that a status never filled in cannot pass for success.
    int status = -1;
    EXPECT_EQ(decrypt(work("letter.asc"), kAlicePass, &status), kText);
    EXPECT_EQ(status, 0);
    quit();
}

TEST_F(CryptRealPgp, WipeLeavesOnlyTheWholeMessage) {
    action("letter.txt", 'e', "Encryption options for");
    term->type("alice");
    term->alt('r');
    term->alt('w');
    term->alt('o');
    finishRun();
    leaveFileDialog();
    // The plain text is gone, so the decryption below has to prove that the message alone still
    // holds all of it.
    EXPECT_FALSE(dir.exists("work/letter.txt"));
    ASSERT_TRUE(dir.exists("work/letter.asc")) << term->dump();
    importSecretKeys(kAlicePass);
    EXPECT_EQ(decrypt(work("letter.asc"), kAlicePass), kText);
    quit();
}

TEST_F(CryptRealPgp, DecryptToDiskAndToTheScreen) {
    action("letter.txt", 'e', "Encryption options for");
    term->type("alice");
    term->alt('o');
    finishRun();
    ASSERT_TRUE(dir.exists("work/letter.pgp")) << term->dump();
    // With the original removed, a letter.txt found later could only have been written by the
    // decryption.
    std::filesystem::remove(dir.file("work/letter.txt"));

    // To the screen: the text is shown, no file is written.
    leaveFileDialog();
    action("letter.pgp", 'd', "Decryption options for");
    term->alt('s');
    term->press(Key::Tab);
    term->press(Key::Tab);
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("pass phrase", 20000));
    term->type(std::string(kAlicePass) + "\r");
    ASSERT_TRUE(term->waitForText("the keys are under the mat.", 20000));
    // pgp asks this after showing the text and waits; the answer n keeps the plain text off the
    // disk.
    ASSERT_TRUE(term->waitForText("Save this text to a file (y/N)?"));
    term->type("n\r");
    finishRun();
    EXPECT_FALSE(dir.exists("work/letter.txt"));
    EXPECT_FALSE(dir.exists("work/letter"));

    // To disk: the original bytes beside the message.
    term->alt('d');
    // The file dialog is still open on letter.pgp, so the message need not be chosen again. No
    // output is picked this time: disk is the default.
    waitForDialog("Decryption options for");
    term->press(Key::Tab);
    term->press(Key::Tab);
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("pass phrase", 20000));
    term->type(std::string(kAlicePass) + "\r");
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/letter")) << term->dump();  // the name less its extension
    EXPECT_EQ(dir.read("work/letter"), kText);
    quit();
}

TEST_F(CryptRealPgp, ConventionalWithAPassPhraseThenDecrypt) {
    action("letter.txt", 'e', "Encryption options for");
    term->alt('e');
    term->alt('o');
    ASSERT_TRUE(term->waitForText("pass phrase", 20000));
    term->type("shared secret\r");
    // Waiting for the second question keeps the repeated pass phrase from being typed before pgp
    // is ready for it.
    ASSERT_TRUE(term->waitForText("again", 20000));
    term->type("shared secret\r");
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/letter.pgp")) << term->dump();
    int status = -1;
    EXPECT_EQ(decrypt(work("letter.pgp"), "shared secret", &status), kText);
    EXPECT_EQ(status, 0);
    quit();
}

TEST_F(CryptRealPgp, SignOnlyRadix64ThenGpgVerifies) {
    action("letter.txt", 'e', "Encryption options for");
    term->alt('s');
    term->alt('r');
    term->alt('o');
    ASSERT_TRUE(term->waitForText("pass phrase", 20000));
    term->type(std::string(kAlicePass) + "\r");
    finishRun();
    leaveFileDialog();
    ASSERT_TRUE(dir.exists("work/letter.asc")) << term->dump();
    int status = -1;
    // Checking a signature takes the public key only, so no secret key is imported.
    gpg("--import " + keyDir() + "/pubring.pgp");
    // For a signed message --decrypt both verifies and writes out the text, hence the two checks:
    // the text is unchanged, and status 0 means the signature is good.
    EXPECT_EQ(gpg("--decrypt " + work("letter.asc"), &status), kText);
    EXPECT_EQ(status, 0);
    quit();
}

}  // namespace
