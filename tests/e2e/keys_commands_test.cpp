/*
 * Sends hot keys and menu choices to the shell, confirms the dialogs that open with Alt-O and
 * compares the arguments of the recorded PGP run with the expected list. One table of cases shares
 * a single shell session; the other tests cover generating and certifying, editing keys inside a
 * dialog, and dialogs that must start nothing. onlyRunArgs() expects exactly one recorded run, so
 * a test that starts PGP more than once removes pgp.log in between.
 */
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
    // An unquoted user id is split at its blanks: Alice Smith arrives as two arguments, while "Bob
    // B" in quotes arrives as one without them.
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
    startShell();
    for (const HotKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A run left from the previous case would make onlyRunArgs() count two. On the first pass
        // a missing log is no error for remove().
        std::filesystem::remove(path("pgp.log"));
        c.open(*term);
        waitForDialog(c.title);
        term->type(c.typed);
        term->alt('o');
        finishRun();
        Words expected = c.expected;
        for (std::string& word : expected) {
            // With PUB replaced, the Del case expects -kr, alice and the full path of pubring.pgp.
            word = word == "PUB" ? keyDir() + "/pubring.pgp" : word;
        }
        EXPECT_EQ(onlyRunArgs(), expected);
    }
    quit();
}

TEST_F(KeysCommands, GenerateAndCertifyFromTheMenu) {
    startShell();
    term->alt('g');
    finishRun();
    EXPECT_EQ(onlyRunArgs(), Words{"-kg"});

    std::filesystem::remove(path("pgp.log"));
    certifyFromMenu("bob", "alice");
    finishRun();
    EXPECT_EQ(onlyRunArgs(), (Words{"-ks", "bob", "-u", "alice"}));
    quit();
}

TEST_F(KeysCommands, TabAndDelKeepTheirMeaningInsideADialog) {
    startShell();
    term->press(Key::Del);
    waitForDialog("Delete a key");
    term->type("alicex");
    // The cursor stands behind the x after typing; Left puts it on the x, so Del leaves alice.
    term->press(Key::Left);
    term->press(Key::Del);  // deletes the x
    term->press(Key::Tab);  // to the keyring buttons
    term->press(Key::Down);
    // Gives a wrongly opened dialog time to appear, or the check for its absence could pass too
    // early.
    term->pump(100);
    EXPECT_FALSE(term->contains("Switch a public key")) << term->dump();
    term->alt('o');
    finishRun();
    EXPECT_EQ(onlyRunArgs(), (Words{"-kr", "alice", keyDir() + "/secring.pgp"}));
    quit();
}

TEST_F(KeysCommands, EscAndEmptyUserIdRunNothing) {
    startShell();
    term->press(Key::Del);
    waitForDialog("Delete a key");
    term->alt('o');  // no user id: closes, runs nothing
    close("Delete a key");
    term->press(Key::F2);
    waitForDialog("Key eXtraction options");
    term->type("alice");
    term->press(Key::Esc);
    close("Key eXtraction options");
    term->pump(200);
    EXPECT_FALSE(term->contains("Press any key"));
    quit();
    // Read after the shell has quit, so that a late start of PGP would show too.
    EXPECT_TRUE(pgpRuns().empty());
}

}  // namespace
