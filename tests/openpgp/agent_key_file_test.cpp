// The agent's key file made from a secret key packet is the very file the
// agent writes when gpg --import hands it the key: for each kind of key gpg
// makes, protected by a pass phrase, into a home whose agent writes plain
// S-expressions. Packets it does not transcribe give nothing.

#include "openpgp/agent_key_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "gpg_keyring.h"
#include "openpgp/packet_reader.h"
#include "openpgp/packet_tags.h"
#include "util/temp_dir.h"

namespace openpgp {
namespace {

using gpg_keyring::capture;
using gpg_keyring::readFile;

std::string gpgIn(const testing_support::TempDir& home, const std::string& args) {
    return capture("GNUPGHOME=" + home.path() + " gpg --batch --yes --pinentry-mode loopback " +
                   args + " 2>/dev/null");
}

void endAgent(const testing_support::TempDir& home) {
    capture("GNUPGHOME=" + home.path() + " gpgconf --kill gpg-agent 2>/dev/null");
}

// The bodies of the secret key and subkey packets in `keys`.
std::vector<std::string> secretBodies(const std::string& keys) {
    std::vector<std::string> bodies;
    std::string joined;
    for (std::size_t at = 0; at < keys.size();) {
        const std::optional<Packet> p = readPacket(keys, at, joined);
        if (!p) {
            break;
        }
        if (p->tag == tag::kSecretKey || p->tag == tag::kSecretSubkey) {
            bodies.emplace_back(p->body);
        }
        at = p->next;
    }
    return bodies;
}

struct KeyKind {
    const char* userId;
    const char* primary;
    const char* subkey;
};

// Each kind's primary key with a subkey for encryption, made in `maker`
// under `pass` (none when empty); their secret keys as gpg exports them.
std::string madeAndExported(const testing_support::TempDir& maker, const std::string& pass,
                            const std::vector<KeyKind>& kinds) {
    const std::string with = " --passphrase '" + pass + "' ";
    for (const auto& k : kinds) {
        gpgIn(maker, with + "--quick-gen-key " + k.userId + " " + k.primary + " sign 0");
        const std::string fpr = gpg_keyring::GnuPGHome::field(
            gpgIn(maker, std::string("--with-colons --fingerprint ") + k.userId), "fpr", 9);
        gpgIn(maker, with + "--quick-add-key " + fpr + " " + k.subkey + " encr 0");
    }
    std::string exported = gpgIn(maker, with + "--export-secret-keys");
    endAgent(maker);
    return exported;
}

TEST(AgentKeyFile, IsTheFileTheAgentWritesWhenGpgImportsTheKey) {
    testing_support::TempDir locked, open, taker;
    // RSA, EdDSA with ECDH on Curve25519, ECDSA with ECDH on NIST P-256, DSA
    // with ElGamal; two of them also in the clear.
    const std::string exported = madeAndExported(locked, "key pass",
                                                 {{"rsa@example.org", "rsa2048", "rsa2048"},
                                                  {"ed@example.org", "ed25519", "cv25519"},
                                                  {"nist@example.org", "nistp256", "nistp256"},
                                                  {"dsa@example.org", "dsa2048", "elg2048"}}) +
                                 madeAndExported(open, "",
                                                 {{"clear-rsa@example.org", "rsa2048", "rsa2048"},
                                                  {"clear-ed@example.org", "ed25519", "cv25519"}});

    std::ofstream(taker / "gpg-agent.conf") << "disable-extended-key-format\n";
    std::ofstream(taker / "keys.sec", std::ios::binary) << exported;
    gpgIn(taker, "--import " + taker / "keys.sec");
    endAgent(taker);

    const std::vector<std::string> bodies = secretBodies(exported);
    ASSERT_EQ(bodies.size(), 12u) << "a primary key and a subkey of each kind";
    for (const std::string& body : bodies) {
        const std::optional<AgentKeyFile> file = agentKeyFile(body);
        ASSERT_TRUE(file) << "algorithm " << static_cast<int>(body[5]);
        EXPECT_EQ(file->contents, readFile(taker / ("private-keys-v1.d/" + file->name)))
            << "algorithm " << static_cast<int>(body[5]) << ", " << file->name;
    }
}

TEST(AgentKeyFile, NothingForAPacketItDoesNotTranscribe) {
    testing_support::TempDir home;
    gpgIn(home, "--passphrase 'p' --quick-gen-key 'Shut <shut@example.org>' ed25519 sign 0");
    const std::string fpr =
        gpg_keyring::GnuPGHome::field(gpgIn(home, "--with-colons --fingerprint shut"), "fpr", 9);
    gpgIn(home, "--passphrase 'p' --quick-add-key " + fpr + " cv25519 encr 0");
    // The primary key a stub (S2K mode 101), only the subkey's secret part in it.
    const std::string stubbed = gpgIn(home, "--passphrase 'p' --export-secret-subkeys shut");
    const std::string whole = gpgIn(home, "--passphrase 'p' --export-secret-keys shut");
    endAgent(home);

    const auto withStub = secretBodies(stubbed);
    const auto protectedKey = secretBodies(whole);
    ASSERT_EQ(withStub.size(), 2u);
    ASSERT_FALSE(protectedKey.empty());
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"a stub of a key kept elsewhere", withStub[0]},
        // An ed25519 key's public part is 51 bytes, its protection 29 more.
        {"cut short in its protection", protectedKey[0].substr(0, 60)},
        {"cut short in its public part", protectedKey[0].substr(0, 20)},
        {"empty", ""},
        // A tiny RSA key in the clear whose d is zero.
        {"a number that is zero",
         std::string("\x04\x00\x00\x00\x01\x01\x00\x08\x81\x00\x02\x03\x00\x00\x00", 15) +
             std::string("\x00\x02\x03\x00\x02\x03\x00\x02\x03\x00\x00", 11)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(agentKeyFile(c.body)) << c.what;
    }
    EXPECT_TRUE(agentKeyFile(withStub[1])) << "the subkey beside the stub";
}

}  // namespace
}  // namespace openpgp
