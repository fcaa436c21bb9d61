#include <gtest/gtest.h>

#include <string>

#include "keys_real_session.h"

// The key list on keyrings made by the project's pgp: the key chosen with F3
// is the key the file is encrypted to, as gpg sees it.
namespace {

using harness::Key;

class KeyListRealPgp : public e2e::KeysRealSession {};

// Field 5 of the first `kind` record ("pub", "sub") in the block of gpg's
// colon listing that holds `email`: that key's (or its subkey's) key id.
std::string KeyIdOf(const std::string& listing, const std::string& email, const std::string& kind) {
    for (std::size_t at = 0; (at = listing.find("pub:", at)) != std::string::npos; ++at) {
        const std::string block = listing.substr(at, listing.find("\npub:", at) - at);
        const std::size_t record = block.find("\n" + kind + ":");
        if (block.find(email) == std::string::npos ||
            (kind != "pub" && record == std::string::npos))
            continue;
        std::size_t field = kind == "pub" ? 0 : record + 1;
        for (int i = 0; i < 4; ++i)
            field = block.find(':', field) + 1;
        return block.substr(field, 16);
    }
    return "";
}

TEST_F(KeyListRealPgp, EncryptToTheSecondKeyChosenFromTheList) {
    dir_.write("work/letter.txt", "For Bob only.\n");
    StartWithoutKeys();
    GenerateKey("Alice <alice@example.org>", "alice pass");
    GenerateKey("Bob <bob@example.org>", "bob pass");
    const std::string listing = ListKeys("pubring.pgp");
    const std::string bob = KeyIdOf(listing, "bob@example.org", "pub");
    const std::string bobEncryption = KeyIdOf(listing, "bob@example.org", "sub");
    ASSERT_EQ(bob.size(), 16u) << listing;
    ASSERT_EQ(bobEncryption.size(), 16u) << listing;

    Action("letter.txt", 'e', "Encryption options for");
    ASSERT_TRUE(term_->waitForText("F3 Keys")) << term_->dump();
    term_->press(Key::F3);
    ASSERT_TRUE(term_->waitForText("Search:")) << term_->dump();
    ASSERT_TRUE(term_->waitForText("Alice <alice@example.org>"));
    term_->press(Key::Down);
    ASSERT_TRUE(term_->waitForText("Bob <bob@example.org>"));
    term_->press(Key::Enter);
    ASSERT_TRUE(term_->waitForText("0x" + bob)) << term_->dump();
    term_->alt('o');
    FinishRun();
    LeaveFileDialog();

    ASSERT_TRUE(dir_.exists("work/letter.pgp")) << term_->dump();
    const std::string packets = Gpg("--list-packets " + WorkDir() + "/letter.pgp");
    EXPECT_NE(packets.find("keyid " + bobEncryption), std::string::npos) << packets;
    EXPECT_EQ(packets.find("pubkey enc packet", packets.find("pubkey enc packet") + 1),
              std::string::npos)
        << "encrypted to Bob alone: " << packets;
    ImportSecretKeys("bob pass");
    int status = -1;
    EXPECT_EQ(Decrypt(WorkDir() + "/letter.pgp", "bob pass", &status), "For Bob only.\n");
    EXPECT_EQ(status, 0);
    Quit();
}

}  // namespace
