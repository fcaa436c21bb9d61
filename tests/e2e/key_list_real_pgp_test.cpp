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
std::string keyIdOf(const std::string& listing, const std::string& email, const std::string& kind) {
    for (std::size_t at = 0; (at = listing.find("pub:", at)) != std::string::npos; ++at) {
        const std::string block = listing.substr(at, listing.find("\npub:", at) - at);
        const std::size_t record = block.find("\n" + kind + ":");
        if (block.find(email) == std::string::npos ||
            (kind != "pub" && record == std::string::npos)) {
            continue;
        }
        std::size_t field = kind == "pub" ? 0 : record + 1;
        for (int i = 0; i < 4; ++i) {
            field = block.find(':', field) + 1;
        }
        return block.substr(field, 16);
    }
    return "";
}

TEST_F(KeyListRealPgp, EncryptToTheSecondKeyChosenFromTheList) {
    dir.write("work/letter.txt", "For Bob only.\n");
    startWithoutKeys();
    generateKey("Alice <alice@example.org>", "alice pass");
    generateKey("Bob <bob@example.org>", "bob pass");
    const std::string listing = listKeys("pubring.pgp");
    const std::string bob = keyIdOf(listing, "bob@example.org", "pub");
    const std::string bobEncryption = keyIdOf(listing, "bob@example.org", "sub");
    ASSERT_EQ(bob.size(), 16u) << listing;
    ASSERT_EQ(bobEncryption.size(), 16u) << listing;

    action("letter.txt", 'e', "Encryption options for");
    ASSERT_TRUE(term->waitForText("F3 Keys")) << term->dump();
    term->press(Key::F3);
    ASSERT_TRUE(term->waitForText("Search:")) << term->dump();
    ASSERT_TRUE(term->waitForText("Alice <alice@example.org>"));
    term->press(Key::Down);
    ASSERT_TRUE(term->waitForText("Bob <bob@example.org>"));
    term->press(Key::Enter);
    ASSERT_TRUE(term->waitForText("0x" + bob)) << term->dump();
    term->alt('o');
    finishRun();
    leaveFileDialog();

    ASSERT_TRUE(dir.exists("work/letter.pgp")) << term->dump();
    const std::string packets = gpg("--list-packets " + workPath() + "/letter.pgp");
    EXPECT_NE(packets.find("keyid " + bobEncryption), std::string::npos) << packets;
    EXPECT_EQ(packets.find("pubkey enc packet", packets.find("pubkey enc packet") + 1),
              std::string::npos)
        << "encrypted to Bob alone: " << packets;
    importSecretKeys("bob pass");
    int status = -1;
    EXPECT_EQ(decrypt(workPath() + "/letter.pgp", "bob pass", &status), "For Bob only.\n");
    EXPECT_EQ(status, 0);
    quit();
}

}  // namespace
