/*
 * Takes the shell from the file dialog through the keyring choice to a PGP run and checks the
 * arguments that run received, once with a file picked and once with none. Both tests leave the
 * file dialog with Esc before quitting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys_shell_session.h"

// Adding the keys of a chosen file: Ins opens the file dialog, whose Add
// key button opens the keyring choice.
namespace {

using harness::Key;
using Words = std::vector<std::string>;

class KeysAdd : public e2e::KeysShellSession {};

TEST_F(KeysAdd, InsThenAddKeyAddsTheChosenFile) {
    dir.write("work/keys.asc", "key\n");
    startShell();
    chooseFile([&] { term->press(Key::Ins); }, "keys.asc");
    term->alt('a');
    waitForDialog("Add keys in keys.asc to your keyring");
    // Alt-S picks the secret keyring, hence secring.pgp below.
    term->alt('s');
    term->alt('o');
    finishRun();
    EXPECT_EQ(onlyRunArgs(), (Words{"-ka", workPath() + "/keys.asc", keyDir() + "/secring.pgp"}));
    waitForDialog("File Selection");
    term->press(Key::Esc);
    quit();
}

TEST_F(KeysAdd, TheWildcardGoesToPgpWhenNoFileWasChosen) {
    startShell();
    term->press(Key::Ins);
    waitForDialog("File Selection");
    term->alt('a');
    // With no file chosen, the unexpanded *.* goes to PGP behind the work path.
    waitForDialog("Add keys in *.* to your keyring");
    term->alt('o');
    finishRun();
    EXPECT_EQ(onlyRunArgs(), (Words{"-ka", workPath() + "/*.*", keyDir() + "/pubring.pgp"}));
    term->press(Key::Esc);
    quit();
}

}  // namespace
