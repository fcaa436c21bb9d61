// Keys typed on the terminal once the shell has handed it to PGP are PGP's:
// the shell discards type-ahead only before the hand-over, so an answer typed
// a while after PGP's question appeared is read by PGP whole.

#include <gtest/gtest.h>

#include <string>

#include "keys_real_session.h"

namespace {

class KeysTypedToPgp : public e2e::KeysRealSession {};

TEST_F(KeysTypedToPgp, AnswersTypedAfterTheQuestionMakeTheKey) {
    startWithoutKeys();
    term->alt('g');
    ASSERT_TRUE(term->waitForText("Choose 1, 2 or 3"));
    term->pump(1000);  // the user reads the question
    term->type("2");
    term->pump(150);
    term->press(harness::Key::Enter);
    ASSERT_TRUE(term->waitForText("User id:"));
    term->pump(500);
    term->type("Bob <bob@example.org>\r");
    ASSERT_TRUE(term->waitForText("Enter pass phrase:"));
    term->pump(500);
    term->type("bob pass\r");
    ASSERT_TRUE(term->waitForText("Enter the same pass phrase again:"));
    term->type("bob pass\r");
    ASSERT_TRUE(term->waitForText("Key generated", 60000)) << term->dump();
    finishRun();
    // Key type 2: RSA (algorithm 1) of 3072 bits.
    const std::string listed = listKeys("pubring.pgp");
    EXPECT_NE(listed.find("pub:u:3072:1:"), std::string::npos) << listed;
    quit();
}

}  // namespace
