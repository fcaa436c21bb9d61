#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keys_shell_session.h"

// The Key menu's commands and hot keys in the running shell, with the PGP
// test double recording how it was started.
namespace {

using harness::Key;
using Words = std::vector<std::string>;

class KeysCommands : public e2e::KeysShellSession {};

struct HotKeyCase {
    const char* name;
    std::function<void(harness::Terminal&)> open;
    const char* title;
    const char* typed;
    Words expected;  // "PUB" and "SEC" stand for the keyring files
};

TEST_F(KeysCommands, EachHotKeyOpensItsDialogAndRunsPgp) {
    const std::vector<HotKeyCase> cases = {
        {"Del",
         [](auto& t) { t.press(Key::Del); },
         "Delete a key",
         "alice",
         {"-kr", "alice", "PUB"}},
        {"Tab",
         [](auto& t) { t.press(Key::Tab); },
         "Switch a public key on or off",
         "Alice Smith",
         {"-kd", "Alice", "Smith", "PUB"}},
        {"F2",
         [](auto& t) { t.press(Key::F2); },
         "Key eXtraction options",
         "alice",
         {"-kxa", "alice", "alice", "PUB"}},
        {"Alt-P",
         [](auto& t) { t.alt('p'); },
         "View the fingerprint of a key",
         "",
         {"-kvc", "PUB"}},
        {"Alt-T",
         [](auto& t) { t.alt('t'); },
         "Edit trust parameters of a key",
         "bob",
         {"-ke", "bob", "PUB"}},
        {"Alt-V",
         [](auto& t) { t.alt('v'); },
         "View keyring/userId (wildcards",  // the frame shows what fits
         "",
         {"-kvv", "PUB"}},
        {"Alt-I",
         [](auto& t) { t.alt('i'); },
         "Edit pass phrase/userId",
         "\"Bob B\"",
         {"-ke", "Bob B", "PUB"}},
    };
    Start();
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("pgp.log"));
        c.open(*term_);
        Open(c.title);
        term_->type(c.typed);
        term_->alt('o');
        FinishRun();
        Words expected = c.expected;
        for (std::string& word : expected) {
            word = word == "PUB" ? KeyDir() + "/pubring.pgp" : word;
        }
        EXPECT_EQ(OnlyRunArgs(), expected);
    }
    Quit();
}

TEST_F(KeysCommands, GenerateAndCertifyFromTheMenu) {
    Start();
    term_->alt('g');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), Words{"-kg"});

    std::filesystem::remove(Path("pgp.log"));
    CertifyFromMenu("bob", "alice");
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-ks", "bob", "-u", "alice"}));
    Quit();
}

TEST_F(KeysCommands, TabAndDelKeepTheirMeaningInsideADialog) {
    Start();
    term_->press(Key::Del);
    Open("Delete a key");
    term_->type("alicex");
    term_->press(Key::Left);
    term_->press(Key::Del);  // deletes the x
    term_->press(Key::Tab);  // to the keyring buttons
    term_->press(Key::Down);
    term_->pump(100);
    EXPECT_FALSE(term_->contains("Switch a public key")) << term_->dump();
    term_->alt('o');
    FinishRun();
    EXPECT_EQ(OnlyRunArgs(), (Words{"-kr", "alice", KeyDir() + "/secring.pgp"}));
    Quit();
}

TEST_F(KeysCommands, EscAndEmptyUserIdRunNothing) {
    Start();
    term_->press(Key::Del);
    Open("Delete a key");
    term_->alt('o');  // no user id: closes, runs nothing
    Close("Delete a key");
    term_->press(Key::F2);
    Open("Key eXtraction options");
    term_->type("alice");
    term_->press(Key::Esc);
    Close("Key eXtraction options");
    term_->pump(200);
    EXPECT_FALSE(term_->contains("Press any key"));
    Quit();
    EXPECT_TRUE(Runs().empty());
}

}  // namespace
