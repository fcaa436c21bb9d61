// The agent's key files in pgp's homes: a secret key is unlocked by its pass
// phrase whatever the salt of its protection holds, and a kept home whose
// agent configuration an earlier pgp wrote is not trusted with the key files
// made under it.

#include <gtest/gtest.h>

#include <string>

#include "harness/files_on_disk.h"
#include "pgp/process/key_dir_fixture.h"

namespace pgptest {
namespace {

const std::string kSpacedPass = "spaced pass";

// Made by gpg (ed25519 with a cv25519 subkey, the pass phrase above), then
// both secret key packets encrypted anew under the salt 4D 77 20 20 CB 64 31
// 54, "Mw  \xcbd1T": two spaces running. GnuPG 2.2's newer form of key file
// squeezes such runs, strings included, and the key stored so was never
// unlocked again.
constexpr const char* kSpacedSaltKey = R"(-----BEGIN PGP PRIVATE KEY BLOCK-----

lIYEay/zmBYJKwYBBAHaRw8BAQdAdaLaAuvuk1SBRNJyM9un/RVXx37R1sBj9l8C
AAgpAGP+BwMCTXcgIMtkMVT/iSnQWpYugtDzK1zcqkQVni1juiHOGvWrVVqYDwFB
mJhii3wwHv7IiBsSpIevq+6/znTLadezZKd8TqYI11K1djoAAIhNH7QgU3BhY2Vk
IFNhbHQgPHNwYWNlZEBleGFtcGxlLm9yZz6IkAQTFggAOBYhBHCRwDVNG/c9JrGw
xr+zykK/JQ+8BQJrL/OYAhsDBQsJCAcCBhUKCQgLAgQWAgMBAh4BAheAAAoJEL+z
ykK/JQ+8j88A/i7RD7zfPYgDkcJpbYIuEn+SU6G9LRupcJ8rFkzccXXOAPkBKHrm
pC4VBzYCWG4aGaaiYuiiRYEK9KpArZ5ISNXkC5yLBGsv85gSCisGAQQBl1UBBQEB
B0BPa5aY83H4vivhoZKNogs75OnjMDT+v8zaitlU8gf7CQMBCAf+BwMCTXcgIMtk
MVT/6Hr+tsnUEqDYCIowmpxdygtQ+pKkwoNCOQgkT5PNaAr0QQmC0Oam6rjvLMv+
CYyYftCaxZBMy5nkZN+/dod2zg2W9EOoBoh4BBgWCAAgFiEEcJHANU0b9z0msbDG
v7PKQr8lD7wFAmsv85gCGwwACgkQv7PKQr8lD7xuZwD+OUhl1wh4uD1wcrq9chqg
+YfuUhJMPmE+GyALu/esKAoBAL5WfB+FF027+rWbiNciEb+DV00HT8KWKPyk1q1h
Bd4C
=pV2F
-----END PGP PRIVATE KEY BLOCK-----
)";

class KeyFileForm : public KeyDirTest {
  protected:
    // The key above in a key directory of its own.
    std::string spacedKeyDir() {
        std::string keys = makeTempDir("pgpf-");
        made_.push_back(keys);
        writeFile(keys + "/spaced.asc", kSpacedSaltKey);
        EXPECT_EQ(runPgp(keys, {"-ka", "spaced.asc", "secring.pgp"}).exitCode, 0);
        return keys;
    }
    void TearDown() override {
        for (const auto& keys : made_) {
            removeTree(keys);
        }
        KeyDirTest::TearDown();
    }

  private:
    std::vector<std::string> made_;
};

// Signing twice (the second time with the key file the agent wrote at the
// first), then a message to the key decrypted.
TEST_F(KeyFileForm, KeyWithSpacesInItsSaltIsUnlockedByItsPassPhrase) {
    std::string keys = spacedKeyDir();
    writeFile(keys + "/m.txt", "under a spaced salt\n");
    for (int time = 1; time <= 2; ++time) {
        Outcome signedOut = runPgp(keys, {"+force", "-s", "m.txt"}, "", {kSpacedPass});
        ASSERT_EQ(signedOut.exitCode, 0) << time << signedOut.output;
        auto check = keyDirArgs(keys);
        check.insert(check.end(), {"--status-fd", "1", "--verify", keys + "/m.pgp"});
        EXPECT_TRUE(has(runGpg(gpgHome, check).output, "GOODSIG")) << time;
    }
    ASSERT_EQ(runPgp(keys, {"+batchmode", "+force", "-e", "m.txt", "spaced"}).exitCode, 0);
    Outcome back = runPgp(keys, {"+force", "m.pgp", "-o", "back.txt"}, "", {kSpacedPass});
    EXPECT_EQ(back.exitCode, 0) << back.output;
    EXPECT_EQ(readFile(keys + "/back.txt"), "under a spaced salt\n");
}

// Where the kept home keeps its key files (a runtime directory in memory),
// those an agent wrote under another configuration are made anew.
TEST_F(KeyFileForm, KeyFilesOfAnEarlierAgentConfigurationAreNotUsed) {
    if (!runtimeInMemory()) {
        GTEST_SKIP() << "the key files stay only in a runtime directory in memory";
    }
    std::string keys = spacedKeyDir();
    writeFile(keys + "/m.txt", "signed\n");
    ASSERT_EQ(runPgp(keys, {"+force", "-s", "m.txt"}, "", {kSpacedPass}).exitCode, 0);
    std::string home = keptHomeOf(keys);
    ASSERT_FALSE(home.empty());
    const std::string conf = home + "/gpg-agent.conf";
    const std::string current = readFile(conf);
    writeFile(conf, "default-cache-ttl 0\nmax-cache-ttl 0\nallow-loopback-pinentry\n");
    const std::string keyFiles = home + "/private-keys-v1.d";
    const auto names = harness::namesIn(keyFiles);
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        writeFile(keyFiles + "/" + name, "Key: (damaged)\n");
    }
    Outcome again = runPgp(keys, {"+force", "-s", "m.txt"}, "", {kSpacedPass});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(readFile(conf), current);
}

}  // namespace
}  // namespace pgptest
