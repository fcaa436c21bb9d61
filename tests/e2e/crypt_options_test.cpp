#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys_shell_session.h"

// Encrypting and decrypting a chosen file in the running shell, with the
// PGP test double recording how it was started.
namespace {

using harness::Key;
using Words = std::vector<std::string>;

class CryptOptions : public e2e::KeysShellSession {
  protected:
    // Opens File/Select and puts `name` into the name line.
    void SelectFile(std::string_view name) {
        ChooseFile([&] { term_->alt('s'); }, name);
    }
};

TEST_F(CryptOptions, EncryptWithRecipientsAndOptions) {
    dir_.write("work/letter.txt", "text\n");
    Start();
    SelectFile("letter.txt");
    term_->alt('e');
    Open("Encryption options for");
    EXPECT_TRUE(term_->contains("Needed when using PGP for E-mail")) << term_->dump();
    term_->type("alice bob");
    term_->alt('r');
    term_->alt('w');
    term_->alt('o');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-eaw", WorkDir() + "/letter.txt", "alice", "bob"}));
    Open("File Selection");  // still open after the action
    term_->press(Key::Esc);
    Close("File Selection");
    Quit();
}

TEST_F(CryptOptions, SignOnlyAndConventional) {
    dir_.write("work/my letter.txt", "text\n");
    Start();
    SelectFile("my letter.txt");
    const std::string file = WorkDir() + "/my letter.txt";
    term_->alt('e');
    Open("Encryption options for");
    term_->alt('s');
    term_->alt('a');
    term_->alt('o');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-st", file}));

    std::filesystem::remove(Path("pgp.log"));
    term_->alt('e');
    Open("Encryption options for");
    term_->type("alice");
    term_->alt('e');  // conventional
    term_->alt('r');
    term_->alt('o');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-c", file}));
    term_->press(Key::Esc);
    Close("File Selection");
    Quit();
}

TEST_F(CryptOptions, DecryptToScreenAndToDisk) {
    dir_.write("work/letter.pgp", "x");
    Start();
    SelectFile("letter.pgp");
    const std::string file = WorkDir() + "/letter.pgp";
    term_->alt('d');
    Open("Decryption options for");
    term_->alt('s');
    term_->press(Key::Tab);
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-m", file}));

    std::filesystem::remove(Path("pgp.log"));
    term_->alt('d');
    Open("Decryption options for");
    EXPECT_TRUE(term_->contains("(•) Send output to Disk")) << term_->dump();
    term_->alt('k');
    term_->press(Key::Tab);
    term_->press(Key::Enter);
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-p", file}));
    term_->press(Key::Esc);
    Close("File Selection");
    Quit();
}

TEST_F(CryptOptions, CancelRunsNothing) {
    dir_.write("work/letter.txt", "text\n");
    Start();
    SelectFile("letter.txt");
    term_->alt('e');
    Open("Encryption options for");
    term_->type("alice");
    term_->alt('c');
    Close("Encryption options for");
    term_->alt('d');
    Open("Decryption options for");
    term_->press(Key::Esc);
    Close("Decryption options for");
    Open("File Selection");
    term_->press(Key::Esc);
    Quit();
    EXPECT_TRUE(Runs().empty());
}

}  // namespace
