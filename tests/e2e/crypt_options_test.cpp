/*
 * Drives the encryption and decryption dialogs by keyboard and compares the arguments PGP was
 * started with against the expected words. The test double does no cryptography, so the files'
 * contents play no part. A test that runs PGP twice deletes the log in between, because the check
 * expects a single run. The file dialog stays open behind the options dialogs and has to be closed
 * before quitting.
 */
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
    void selectFile(std::string_view name) {
        // Passes the opening keystroke as a function, so chooseFile decides when to send it.
        chooseFile([&] { term->alt('s'); }, name);
    }
};

TEST_F(CryptOptions, EncryptWithRecipientsAndOptions) {
    dir.write("work/letter.txt", "text\n");
    startShell();
    selectFile("letter.txt");
    term->alt('e');
    waitForDialog("Encryption options for");
    EXPECT_TRUE(term->contains("Needed when using PGP for E-mail")) << term->dump();
    term->type("alice bob");
    term->alt('r');
    term->alt('w');
    term->alt('o');
    finishRun();
    // Alt-R adds the a and Alt-W the w to -e. The recipients typed as one line arrive as two
    // separate arguments after the file.
    EXPECT_EQ(onlyRunArgs(), (Words{"-eaw", workPath() + "/letter.txt", "alice", "bob"}));
    waitForDialog("File Selection");  // still open after the action
    term->press(Key::Esc);
    close("File Selection");
    quit();
}

TEST_F(CryptOptions, SignOnlyAndConventional) {
    dir.write("work/my letter.txt", "text\n");
    startShell();
    selectFile("my letter.txt");
    const std::string file = workPath() + "/my letter.txt";
    term->alt('e');
    waitForDialog("Encryption options for");
    term->alt('s');
    term->alt('a');
    term->alt('o');
    finishRun();
    // Alt-S gives the s and Alt-A the t. The name with a space must stay one argument.
    EXPECT_EQ(onlyRunArgs(), (Words{"-st", file}));

    std::filesystem::remove(path("pgp.log"));
    term->alt('e');
    waitForDialog("Encryption options for");
    term->type("alice");
    term->alt('e');  // conventional
    term->alt('r');
    term->alt('o');
    finishRun();
    // Conventional encryption takes no recipients: alice is dropped although she was typed, and
    // Alt-R adds no letter.
    EXPECT_EQ(onlyRunArgs(), (Words{"-c", file}));
    term->press(Key::Esc);
    close("File Selection");
    quit();
}

TEST_F(CryptOptions, DecryptToScreenAndToDisk) {
    dir.write("work/letter.pgp", "x");
    startShell();
    selectFile("letter.pgp");
    const std::string file = workPath() + "/letter.pgp";
    term->alt('d');
    waitForDialog("Decryption options for");
    term->alt('s');
    term->press(Key::Tab);
    term->press(Key::Tab);
    term->press(Key::Enter);
    finishRun();
    EXPECT_EQ(onlyRunArgs(), (Words{"-m", file}));

    std::filesystem::remove(path("pgp.log"));
    term->alt('d');
    waitForDialog("Decryption options for");
    // The screen output chosen in the first run is not carried over: the dialog opens with Disk
    // again.
    EXPECT_TRUE(term->contains("(•) Send output to Disk")) << term->dump();
    term->alt('k');
    // One Tab fewer than above, as Alt-K has already moved the focus past the output choice.
    term->press(Key::Tab);
    term->press(Key::Enter);
    finishRun();
    EXPECT_EQ(onlyRunArgs(), (Words{"-p", file}));
    term->press(Key::Esc);
    close("File Selection");
    quit();
}

TEST_F(CryptOptions, CancelRunsNothing) {
    dir.write("work/letter.txt", "text\n");
    startShell();
    selectFile("letter.txt");
    term->alt('e');
    waitForDialog("Encryption options for");
    // A recipient is entered first, so that cancelling has something to discard.
    term->type("alice");
    term->alt('c');
    close("Encryption options for");
    term->alt('d');
    waitForDialog("Decryption options for");
    term->press(Key::Esc);
    close("Decryption options for");
    waitForDialog("File Selection");
    term->press(Key::Esc);
    quit();
    // Checked after the shell has ended, when no run can still be on its way.
    EXPECT_TRUE(pgpRuns().empty());
}

}  // namespace
