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
    dir_.write("work/keys.asc", "key\n");
    Start();
    ChooseFile([&] { term_->press(Key::Ins); }, "keys.asc");
    term_->alt('a');
    Open("Add keys in keys.asc to your keyring");
    term_->alt('s');
    term_->alt('o');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-ka", WorkDir() + "/keys.asc", KeyDir() + "/secring.pgp"}));
    Open("File Selection");
    term_->press(Key::Esc);
    Quit();
}

TEST_F(KeysAdd, TheWildcardGoesToPgpWhenNoFileWasChosen) {
    Start();
    term_->press(Key::Ins);
    Open("File Selection");
    term_->alt('a');
    Open("Add keys in *.* to your keyring");
    term_->alt('o');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-ka", WorkDir() + "/*.*", KeyDir() + "/pubring.pgp"}));
    term_->press(Key::Esc);
    Quit();
}

}  // namespace
